#pragma once

// Which wider vector units the processor running the code has, asked once at run time, so that
// code built for the common baseline can choose a path with more lanes. Elsewhere than on x86-64
// with GCC or Clang the answer is always no and only the plain paths run.
#if defined(__x86_64__) && defined(__GNUC__)

// Four doubles per vector with fused multiply-add (AVX2 and FMA).
inline bool HasFourLanes()
{
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}

// Eight doubles per vector (AVX-512 foundation).
inline bool HasEightLanes()
{
  __builtin_cpu_init();
  return HasFourLanes() && __builtin_cpu_supports("avx512f");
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
