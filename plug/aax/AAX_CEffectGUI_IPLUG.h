// The GUI object the host creates per instance: hands the host's view to the plug-in's IGraphics.
// Its view operations do nothing while the plug-in has no graphics object.
#pragma once

#include "AAX_CEffectGUI.h"

class IGraphics;
class IPlugAAX;

class AAX_CEffectGUI_IPLUG : public AAX_CEffectGUI {
public:
  // Creation callback registered in the description; the host owns the object.
  static IACFUnknown* Create();

  AAX_Result GetViewSize(AAX_Point* size) const override;
  AAX_Result ParameterUpdated(AAX_CParamID id) override;

  IGraphics* mGraphics = nullptr;  // the plug-in's, not owned

protected:
  void CreateViewContents() override;
  void CreateViewContainer() override;
  void DeleteViewContainer() override;

private:
  IPlugAAX* Plug() const;
};
