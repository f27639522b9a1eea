// The product's identity as the module's effect description reads it.
#include "AAXDescription.h"

namespace {

constexpr AAX_CTypeID FourCharCode(const char (&code)[5])
{
    return (AAX_CTypeID(code[0]) << 24) | (AAX_CTypeID(code[1]) << 16) | (AAX_CTypeID(code[2]) << 8) |
           AAX_CTypeID(code[3]);
}

} // namespace

const AAXPlugInfo kAAXPlugInfo = {
    "Brelvo",
    "Ostrane",
    "1-1 2-2 4-4 5-5 6-6",
    "com.Ostrane.aax.Brelvo",
    FourCharCode("QVHK"),
    FourCharCode("QVX7"),
    0x4030D,
    0x200,
    false,
    0,
};
