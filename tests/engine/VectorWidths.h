// Tests that compare the vector paths of the measuring code run every width this processor has
// (BRELVO_MAX_LANES may cap it). They end with SKIP_WIDER_PATHS_NOT_RUN(): the widths not run here
// are reported as a skip that names them, rather than passing unseen.
#pragma once

#include <gtest/gtest.h>

#include "engine/common/ProcessorFeatures.h"

#define SKIP_WIDER_PATHS_NOT_RUN()                                                                                     \
  do {                                                                                                                 \
    if (!HasEightLanes())                                                                                              \
      GTEST_SKIP() << "the 8-lane (AVX-512) paths were not run"                                                        \
                   << (HasFourLanes() ? "" : ", nor the 4-lane (AVX2 with FMA) ones")                                  \
                   << ": this processor lacks them or BRELVO_MAX_LANES caps them";                                     \
  } while (false)
