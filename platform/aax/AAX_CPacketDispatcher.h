// Keeps the set of parameter identifiers whose data must be posted to the algorithm again.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "platform/aax/AAX.h"

class AAX_CPacketDispatcher
{
public:
  AAX_Result SetDirty(AAX_CParamID id, bool dirty);
  bool IsDirty(AAX_CParamID id) const;
  // Hands out and clears the dirty identifiers.
  std::vector<std::string> TakeDirty();

private:
  mutable std::mutex mLock;
  std::vector<std::string> mDirty;
};
