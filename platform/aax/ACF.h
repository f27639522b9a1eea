// The component-object base of every object that crosses the module boundary, and the module's
// exported entry points.
#pragma once

#include "platform/aax/AAX.h"

// Base of host and module objects: asks an object for one of its interfaces by a four-character
// code; null when it has none. Deleting through this base destroys the whole object.
class IACFUnknown
{
public:
  virtual ~IACFUnknown() {}
  virtual void* QueryInterface(AAX_CTypeID interfaceID) = 0;
};

// Interface codes.
constexpr AAX_CTypeID kAAXInterface_Collection = AAX_FourCC("AXco");
constexpr AAX_CTypeID kAAXInterface_EffectParameters = AAX_FourCC("AXep");
constexpr AAX_CTypeID kAAXInterface_EffectGUI = AAX_FourCC("AXeg");

// Version of this interface layer, reported by ACFGetSDKVersion.
constexpr uint64_t kAAX_InterfaceVersion = 0x0001000000000000ull;

class AAX_ICollection;

// Implemented by the plug-in: describes its effects into the host's collection.
AAX_Result GetEffectDescriptions(AAX_ICollection* collection);

// Number of module objects (effect parameters, GUI objects) alive; the module can unload at zero.
int AAX_LiveObjectCount();
void AAX_CountObject(int delta);

// The seven entry points a module exports. The host resolves them by name.
extern "C" {
typedef AAX_Result (*ACFRegisterPluginProc)(IACFUnknown* host, IACFUnknown** definition);
typedef AAX_Result (*ACFRegisterComponentProc)(IACFUnknown* host, uint32_t index, IACFUnknown** definition);
typedef AAX_Result (*ACFGetClassFactoryProc)(IACFUnknown* host, AAX_CTypeID classID, IACFUnknown** factory);
typedef AAX_Result (*ACFCanUnloadNowProc)(IACFUnknown* host);
typedef AAX_Result (*ACFStartupProc)(IACFUnknown* host);
typedef AAX_Result (*ACFShutdownProc)(IACFUnknown* host);
typedef AAX_Result (*ACFGetSDKVersionProc)(uint64_t* version);
}
