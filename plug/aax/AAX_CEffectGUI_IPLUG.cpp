/*
 * Links the host's view for an effect to the plug-in's graphics. CreateViewContents fetches the
 * graphics from the effect-parameters object when that object is an IPlugAAX. CreateViewContainer
 * then opens them in the host's native view, and DeleteViewContainer undoes those steps in reverse
 * order. Parameter IDs are the decimal text of the index plus one, so index 0 is "1" in both
 * directions.
 */
#include "plug/aax/AAX_CEffectGUI_IPLUG.h"

#include <cstdio>
#include <cstdlib>

#include "platform/aax/AAX_IViewContainer.h"
#include "plug/aax/IPlugAAX.h"

IACFUnknown* AAX_CEffectGUI_IPLUG::Create()
{
  return new AAX_CEffectGUI_IPLUG();
}

IPlugAAX* AAX_CEffectGUI_IPLUG::Plug() const
{
  return dynamic_cast<IPlugAAX*>(GetEffectParameters());
}

void AAX_CEffectGUI_IPLUG::CreateViewContents()
{
  IPlugAAX* plug = Plug();
  // Without graphics, the later view calls do nothing.
  mGraphics = plug ? plug->GetGUI() : nullptr;
}

void AAX_CEffectGUI_IPLUG::CreateViewContainer()
{
  void* nativeView = GetViewContainerPtr();
  if (!nativeView || !mGraphics) return;
  mGraphics->SetViewHost(this);
  mGraphics->OpenWindow(nativeView);
  if (IPlugAAX* plug = Plug()) plug->OnGUIOpen();
}

void AAX_CEffectGUI_IPLUG::DeleteViewContainer()
{
  if (!mGraphics) return;
  // The plug-in is told of closing before the window closes, the opposite of the opening order.
  if (IPlugAAX* plug = Plug()) plug->OnGUIClose();
  mGraphics->CloseWindow();
  mGraphics->SetViewHost(nullptr);
}

AAX_Result AAX_CEffectGUI_IPLUG::GetViewSize(AAX_Point* size) const
{
  if (mGraphics && size) {
    size->horz = float(mGraphics->Width());
    size->vert = float(mGraphics->Height());
  }
  // Success is returned even without graphics, and size is then left unchanged.
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectGUI_IPLUG::ParameterUpdated(AAX_CParamID id)
{
  // Non-numeric IDs read as 0 and, with "0", fail the check below, so only IDs from "1" up reach
  // the graphics as index number - 1.
  const int number = id ? std::atoi(id) : 0;
  AAX_IEffectParameters* parameters = GetEffectParameters();
  if (!mGraphics || number < 1 || !parameters) return AAX_SUCCESS;
  double value = 0.0;
  if (parameters->GetParameterNormalizedValue(id, &value) == AAX_SUCCESS)
    mGraphics->SetParameterFromPlug(number - 1, value, true);
  return AAX_SUCCESS;
}

void AAX_CEffectGUI_IPLUG::SetViewSize(int width, int height)
{
  AAX_IViewContainer* container = GetViewContainer();
  if (!container) return;
  AAX_Point size;
  size.vert = float(height);
  size.horz = float(width);
  container->SetViewSize(size);
}

bool AAX_CEffectGUI_IPLUG::HandleParameterMouseDown(int paramIdx, unsigned modifiers)
{
  AAX_IViewContainer* container = GetViewContainer();
  if (!container) return false;
  char id[16];
  // Example: index 4 becomes "5"; 16 bytes hold any int.
  std::snprintf(id, sizeof(id), "%i", paramIdx + 1);
  return container->HandleParameterMouseDown(id, modifiers) == AAX_SUCCESS;
}
