#pragma once

#include "product/BrelvoParams.h"

#include <tuple>
#include <type_traits>

// The variadic preset makers read an int for every enumerated or integer parameter and a double for
// every other one. A NamedPresetValue carries the type its parameter's kind demands, chosen at compile
// time from the parameter table, so a preset row cannot hand over the wrong type.

template <int Index>
struct NamedPresetValue
{
  static_assert(Index >= 0 && Index < kNumParams, "no such parameter");
  using Type = std::conditional_t<IsWholeNumberKind(Index), int, double>;
  Type value;
};

// Named<kRMSWindow>(300) hands over 300.0; Named<kType>(1.0) does not compile.
template <int Index, typename T>
constexpr NamedPresetValue<Index> Named(T value)
{
  static_assert(std::is_arithmetic_v<T> || std::is_enum_v<T>, "a preset value is a number");
  if constexpr (IsWholeNumberKind(Index)) {
    static_assert(std::is_integral_v<T> || std::is_enum_v<T>, "an enumerated or integer parameter takes an int");
    return {int(value)};
  } else {
    static_assert(std::is_arithmetic_v<T>, "a double parameter takes a number");
    return {double(value)};
  }
}

// Appends one preset to the plug-in with the given named values: (index, value) pairs in the order
// given, each value of its parameter's type.
template <typename Plug, int... Index>
void AppendNamedPreset(Plug& plug, const char* name, NamedPresetValue<Index>... values)
{
  std::apply([&](auto... flat) { plug.AppendPresetFromNamedParams(name, int(sizeof...(Index)), flat...); },
             std::tuple_cat(std::make_tuple(int(Index), values.value)...));
}
