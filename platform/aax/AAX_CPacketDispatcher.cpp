/*
 * Keeps a mutex-guarded list of parameter identifiers as owned strings, each held at most once.
 * SetDirty adds or removes an identifier, IsDirty tests for one, and TakeDirty empties the list
 * into the caller's copy.
 */
#include "platform/aax/AAX_CPacketDispatcher.h"

#include <algorithm>

AAX_Result AAX_CPacketDispatcher::SetDirty(AAX_CParamID id, bool dirty)
{
  // Null is refused before locking; emplace_back copies the text, so the caller's pointer need not
  // outlive the call.
  if (!id) return AAX_ERROR_INVALID_PARAMETER_ID;
  std::lock_guard<std::mutex> guard(mLock);
  const auto found = std::find(mDirty.begin(), mDirty.end(), id);
  if (dirty && found == mDirty.end()) mDirty.emplace_back(id);
  if (!dirty && found != mDirty.end()) mDirty.erase(found);
  return AAX_SUCCESS;
}

bool AAX_CPacketDispatcher::IsDirty(AAX_CParamID id) const
{
  if (!id) return false;
  std::lock_guard<std::mutex> guard(mLock);
  return std::find(mDirty.begin(), mDirty.end(), id) != mDirty.end();
}

std::vector<std::string> AAX_CPacketDispatcher::TakeDirty()
{
  std::lock_guard<std::mutex> guard(mLock);
  std::vector<std::string> dirty;
  dirty.swap(mDirty);
  return dirty;
}
