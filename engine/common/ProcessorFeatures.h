#pragma once

#include <cstdlib>

// Which wider vector units the processor running the code has, asked once at run time, so that
// code built for the common baseline can choose a path with more lanes. Elsewhere than on x86-64
// with GCC or Clang the answer is always no and only the plain paths run.
//
// BRELVO_MAX_LANES=2 or 4 in the environment caps the doubles per vector that are used, so that the
// paths a lesser processor takes can be run, and tested, on this one.

// The cap from the environment: 2, 4 or 8 doubles per vector (8 when unset or unreadable).
inline int MaxVectorLanes()
{
  static const int lanes = [] {
    const char* text = std::getenv("BRELVO_MAX_LANES");
    const int value = text ? std::atoi(text) : 8;
    return value >= 8 ? 8 : value >= 4 ? 4 : 2;
  }();
  return lanes;
}

#if defined(__x86_64__) && defined(__GNUC__)

// Four doubles per vector with fused multiply-add (AVX2 and FMA).
inline bool HasFourLanes()
{
  __builtin_cpu_init();
  return MaxVectorLanes() >= 4 && __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}

// Eight doubles per vector (AVX-512 foundation).
inline bool HasEightLanes()
{
  __builtin_cpu_init();
  return MaxVectorLanes() >= 8 && HasFourLanes() && __builtin_cpu_supports("avx512f");
}

#else

inline bool HasFourLanes()
{
  return false;
}

inline bool HasEightLanes()
{
  return false;
}

#endif
