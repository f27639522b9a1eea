// The seven entry points a plug-in module exports. Compiled into each module (not into a library),
// so that the linker keeps them; the module's version script exports these names only.
#include "platform/aax/AAX_IDescription.h"
#include "platform/aax/ACF.h"

#define ACF_EXPORT extern "C" __attribute__((visibility("default")))

// Describes the module's effects into the collection the host offers.
ACF_EXPORT AAX_Result ACFRegisterPlugin(IACFUnknown* host, IACFUnknown** definition)
{
  if (definition) *definition = nullptr;
  if (!host) return AAX_ERROR_NULL_OBJECT;
  auto* collection = static_cast<AAX_ICollection*>(host->QueryInterface(kAAXInterface_Collection));
  if (!collection) return AAX_ERROR_NULL_OBJECT;
  return GetEffectDescriptions(collection);
}

// Components are described through the collection; there are none to register separately.
ACF_EXPORT AAX_Result ACFRegisterComponent(IACFUnknown*, uint32_t, IACFUnknown** definition)
{
  if (definition) *definition = nullptr;
  return AAX_ERROR_UNIMPLEMENTED;
}

// Objects are made by the creation callbacks of the description, not by class factories.
ACF_EXPORT AAX_Result ACFGetClassFactory(IACFUnknown*, AAX_CTypeID, IACFUnknown** factory)
{
  if (factory) *factory = nullptr;
  return AAX_ERROR_UNIMPLEMENTED;
}

ACF_EXPORT AAX_Result ACFCanUnloadNow(IACFUnknown*)
{
  return AAX_LiveObjectCount() == 0 ? AAX_SUCCESS : AAX_ERROR_OBJECTS_ALIVE;
}

ACF_EXPORT AAX_Result ACFStartup(IACFUnknown*)
{
  return AAX_SUCCESS;
}

ACF_EXPORT AAX_Result ACFShutdown(IACFUnknown*)
{
  return AAX_SUCCESS;
}

ACF_EXPORT AAX_Result ACFGetSDKVersion(uint64_t* version)
{
  if (!version) return AAX_ERROR_INVALID_ARGUMENT;
  *version = kAAX_InterfaceVersion;
  return AAX_SUCCESS;
}
