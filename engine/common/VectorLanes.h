#pragma once

#include <cstring>

// Loads and stores of a whole vector of lanes from and to memory of its element type, at any
// alignment. Vectors are passed by reference: the callers are built for the baseline processor
// too, where wider vectors have no registers to be passed in.
template <class V, class T>
__attribute__((always_inline)) inline void LoadLanes(V& v, const T* lanes)
{
  static_assert(sizeof v % sizeof *lanes == 0, "whole elements");
  std::memcpy(&v, lanes, sizeof v);
}

template <class V, class T>
__attribute__((always_inline)) inline void StoreLanes(T* lanes, const V& v)
{
  static_assert(sizeof v % sizeof *lanes == 0, "whole elements");
  std::memcpy(lanes, &v, sizeof v);
}

// A vector of Lanes doubles, for code written once for any lane count.
template <int Lanes>
struct DoubleLanes
{
  using Vector [[gnu::vector_size(Lanes * sizeof(double))]] = double;
};

// A vector of Lanes floats, for code written once for any lane count.
template <int Lanes>
struct FloatLanes
{
  using Vector [[gnu::vector_size(Lanes * sizeof(float))]] = float;
};
