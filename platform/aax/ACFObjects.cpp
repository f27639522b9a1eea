/*
 * Shared atomic tally of live module objects, adjusted by signed deltas.
 */
#include <atomic>

#include "platform/aax/ACF.h"

namespace {
std::atomic<int> gLiveObjects{0};
}

int AAX_LiveObjectCount()
{
  return gLiveObjects.load();
}

void AAX_CountObject(int delta)
{
  gLiveObjects.fetch_add(delta);
}
