// The GUI object the host creates per instance: hands the host's view to the plug-in's GUI object
// and stands for the host's view container towards it. Its view operations do nothing while the
// plug-in has no GUI object.
#pragma once

#include "platform/aax/AAX_CEffectGUI.h"
#include "plug/IPlugGUI.h"

class IPlugAAX;

class AAX_CEffectGUI_IPLUG : public AAX_CEffectGUI, public IPlugViewHost
{
public:
  // Creation callback registered in the description; the host owns the object.
  static IACFUnknown* Create();

  AAX_Result GetViewSize(AAX_Point* size) const override;
  AAX_Result ParameterUpdated(AAX_CParamID id) override;

  void SetViewSize(int width, int height) override;
  bool HandleParameterMouseDown(int paramIdx, unsigned modifiers) override;

  IPlugGUI* mGraphics = nullptr;  // the plug-in's, not owned

protected:
  void CreateViewContents() override;
  void CreateViewContainer() override;
  void DeleteViewContainer() override;

private:
  IPlugAAX* Plug() const;
};
