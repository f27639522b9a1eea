// The GUI object of an instance: the host hands it the effect's parameters object and, while the
// editor is shown, a view container. Effects override the view hooks.
#pragma once

#include "platform/aax/AAX_IViewContainer.h"
#include "platform/aax/ACF.h"

class AAX_IEffectParameters;

// What the host calls.
class AAX_IEffectGUI : public IACFUnknown
{
public:
  // Hands over the instance's parameters object; the GUI object creates its view contents.
  virtual AAX_Result Initialize(AAX_IEffectParameters* effectParameters) = 0;
  virtual AAX_Result Uninitialize() = 0;
  // A container opens the editor in it; null closes the editor.
  virtual AAX_Result SetViewContainer(AAX_IViewContainer* container) = 0;
  virtual AAX_Result GetViewSize(AAX_Point* size) const = 0;
  // A parameter changed on the host's side.
  virtual AAX_Result ParameterUpdated(AAX_CParamID id) = 0;
};

class AAX_CEffectGUI : public AAX_IEffectGUI
{
public:
  AAX_CEffectGUI();
  ~AAX_CEffectGUI() override;
  AAX_CEffectGUI(const AAX_CEffectGUI&) = delete;
  AAX_CEffectGUI& operator=(const AAX_CEffectGUI&) = delete;

  void* QueryInterface(AAX_CTypeID interfaceID) override;

  AAX_Result Initialize(AAX_IEffectParameters* effectParameters) override;
  AAX_Result Uninitialize() override;
  AAX_Result SetViewContainer(AAX_IViewContainer* container) override;
  AAX_Result GetViewSize(AAX_Point*) const override { return AAX_SUCCESS; }
  AAX_Result ParameterUpdated(AAX_CParamID) override { return AAX_SUCCESS; }

  AAX_IEffectParameters* GetEffectParameters() const { return mEffectParameters; }
  AAX_IViewContainer* GetViewContainer() const { return mViewContainer; }
  // The container's native view; null without a container.
  void* GetViewContainerPtr() const { return mViewContainer ? mViewContainer->GetPtr() : nullptr; }

protected:
  virtual void CreateViewContents() {}
  virtual void CreateViewContainer() {}
  virtual void DeleteViewContainer() {}

private:
  AAX_IEffectParameters* mEffectParameters = nullptr;
  AAX_IViewContainer* mViewContainer = nullptr;
};
