// The module's link to the product: the description of the product's effect and the creation of
// its instances. Compiled into each module, next to the product's kAAXPlugInfo and
// CreatePlugInstance.
#include "plug/aax/AAXDescription.h"
#include "plug/aax/AAX_CEffectGUI_IPLUG.h"
#include "plug/aax/IPlugAAX.h"

// Creation callback 0: a new plug-in instance as the host's effect-parameters object.
static IACFUnknown* AAXCreateEffectParameters()
{
  IPlugBase* instance = CreatePlugInstance();
  IPlugAAX* plug = dynamic_cast<IPlugAAX*>(instance);
  if (!plug) {
    delete instance;
    return nullptr;
  }
  return static_cast<AAX_CIPlugParameters*>(plug);
}

AAX_Result GetEffectDescriptions(AAX_ICollection* collection)
{
  return DescribeEffect(collection, kAAXPlugInfo, AAXCreateEffectParameters, AAX_CEffectGUI_IPLUG::Create);
}
