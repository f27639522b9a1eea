// The product's identity as the module's effect description reads it.
#include "plug/aax/AAXDescription.h"
#include "product/BrelvoIdentity.h"

const AAXPlugInfo kAAXPlugInfo = {
    kBrelvoName,
    kBrelvoVendor,
    kBrelvoChannelIO,
    kBrelvoBundleID,
    kBrelvoMfrID,
    kBrelvoUniqueID,
    uint32_t(kBrelvoVersionCode),
    0x200,
    false,
    0,
};
