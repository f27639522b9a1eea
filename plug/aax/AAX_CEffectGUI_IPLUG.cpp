#include "AAX_CEffectGUI_IPLUG.h"

#include <cstdlib>

#include "IGraphics.h"
#include "IPlugAAX.h"

IACFUnknown* AAX_CEffectGUI_IPLUG::Create() { return new AAX_CEffectGUI_IPLUG(); }

IPlugAAX* AAX_CEffectGUI_IPLUG::Plug() const { return dynamic_cast<IPlugAAX*>(GetEffectParameters()); }

void AAX_CEffectGUI_IPLUG::CreateViewContents()
{
  IPlugAAX* plug = Plug();
  mGraphics = plug ? plug->GetGUI() : nullptr;
}

void AAX_CEffectGUI_IPLUG::CreateViewContainer()
{
  void* nativeView = GetViewContainerPtr();
  if (!nativeView || !mGraphics) return;
  mGraphics->SetViewContainer(GetViewContainer());
  mGraphics->OpenWindow(nativeView);
  if (IPlugAAX* plug = Plug()) plug->OnGUIOpen();
}

void AAX_CEffectGUI_IPLUG::DeleteViewContainer()
{
  if (!mGraphics) return;
  if (IPlugAAX* plug = Plug()) plug->OnGUIClose();
  mGraphics->CloseWindow();
}

AAX_Result AAX_CEffectGUI_IPLUG::GetViewSize(AAX_Point* size) const
{
  if (mGraphics && size) {
    size->horz = float(mGraphics->Width());
    size->vert = float(mGraphics->Height());
  }
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectGUI_IPLUG::ParameterUpdated(AAX_CParamID id)
{
  const int number = id ? std::atoi(id) : 0;
  AAX_IEffectParameters* parameters = GetEffectParameters();
  if (!mGraphics || number < 1 || !parameters) return AAX_SUCCESS;
  double value = 0.0;
  if (parameters->GetParameterNormalizedValue(id, &value) == AAX_SUCCESS)
    mGraphics->SetParameterFromPlug(number - 1, value, true);
  return AAX_SUCCESS;
}
