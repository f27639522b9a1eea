/*
 * Base GUI object. Each object adjusts a live-object count for its lifetime. It keeps the
 * parameters object from Initialize and the container from SetViewContainer. It runs the view
 * hooks in order: CreateViewContents on initialise, then DeleteViewContainer and
 * CreateViewContainer on each container change.
 */
#include "platform/aax/AAX_CEffectGUI.h"

AAX_CEffectGUI::AAX_CEffectGUI()
{
  AAX_CountObject(+1);
}

AAX_CEffectGUI::~AAX_CEffectGUI()
{
  AAX_CountObject(-1);
}

void* AAX_CEffectGUI::QueryInterface(AAX_CTypeID interfaceID)
{
  if (interfaceID == kAAXInterface_EffectGUI) return static_cast<AAX_IEffectGUI*>(this);
  return nullptr;
}

AAX_Result AAX_CEffectGUI::Initialize(AAX_IEffectParameters* effectParameters)
{
  if (!effectParameters) return AAX_ERROR_NULL_OBJECT;
  mEffectParameters = effectParameters;
  CreateViewContents();
  return AAX_SUCCESS;
}

// Closes an editor the host left open, so no view outlives the GUI object's link to the effect.
AAX_Result AAX_CEffectGUI::Uninitialize()
{
  // This must come before the next line, because SetViewContainer refuses with
  // AAX_ERROR_NOT_INITIALIZED once mEffectParameters is null.
  SetViewContainer(nullptr);
  mEffectParameters = nullptr;
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectGUI::SetViewContainer(AAX_IViewContainer* container)
{
  // Passing the current container again, including null twice, runs no hooks.
  if (container == mViewContainer) return AAX_SUCCESS;
  if (!mEffectParameters) return AAX_ERROR_NOT_INITIALIZED;
  if (mViewContainer) {
    DeleteViewContainer();
    mViewContainer = nullptr;
  }
  if (container) {
    mViewContainer = container;
    CreateViewContainer();
  }
  return AAX_SUCCESS;
}
