#pragma once

#include <cstdint>

#include "product/BrelvoVersion.h"

// The product's fixed identity, shared by the plug-in class, its preset files and the module's
// effect description.

inline constexpr const char* kBrelvoVendor = "Ostrane";
inline constexpr const char* kBrelvoName = "Brelvo";
inline constexpr const char* kBrelvoChannelIO = "1-1 2-2 4-4 5-5 6-6";
inline constexpr const char* kBrelvoBundleID = "com.Ostrane.aax.Brelvo";

// Four characters packed into 32 bits, the first in the highest byte.
constexpr uint32_t FourCharCode(const char (&code)[5])
{
  return (uint32_t(uint8_t(code[0])) << 24) | (uint32_t(uint8_t(code[1])) << 16) | (uint32_t(uint8_t(code[2])) << 8) |
         uint32_t(uint8_t(code[3]));
}

inline constexpr uint32_t kBrelvoUniqueID = FourCharCode("QVX7");
inline constexpr uint32_t kBrelvoMfrID = FourCharCode("QVHK");
