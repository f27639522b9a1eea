// The host's view container in which the plug-in's editor lives.
#pragma once

#include "platform/aax/AAX.h"

// Modifier mask passed with parameter clicks: shift 1, control 2, option 4, right button 8 | 16.
enum : uint32_t {
  kAAX_ModifierShift = 1,
  kAAX_ModifierControl = 2,
  kAAX_ModifierOption = 4,
  kAAX_ModifierRightButton = 8 | 16,
};

class AAX_IViewContainer
{
public:
  virtual ~AAX_IViewContainer() {}
  // Kind of the native view (0 none; the window-system layer gives the meaning of the others).
  virtual int32_t GetType() = 0;
  // The native parent view the editor opens in.
  virtual void* GetPtr() = 0;
  virtual AAX_Result GetModifiers(uint32_t* modifiers) = 0;
  // Asks the host to resize the editor's view.
  virtual AAX_Result SetViewSize(const AAX_Point& size) = 0;
  // Offer a click on a parameter control to the host first: AAX_SUCCESS means the host took it and
  // the editor must ignore it; AAX_ERROR_NOT_HANDLED means the editor handles it.
  virtual AAX_Result HandleParameterMouseDown(AAX_CParamID id, uint32_t modifiers) = 0;
  virtual AAX_Result HandleParameterMouseDrag(AAX_CParamID id, uint32_t modifiers) = 0;
  virtual AAX_Result HandleParameterMouseUp(AAX_CParamID id, uint32_t modifiers) = 0;
};
