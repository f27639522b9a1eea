#pragma once
// A Brelvo with its editor model, drawn into the GUI object's back buffer, and small helpers to
// read the controls.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/IControl.h"
#include "graphics/IGraphics.h"
#include "graphics/controls/ISVGDisplayControls.h"
#include "platform/lice/lice.h"
#include "product/gui/BrelvoLayout.h"
#include "tests/product/BrelvoTestSupport.h"

// The plug-in itself, not a subclass: its idle thread may call it as soon as its constructor ends.
struct EditorModelFixture : ::testing::Test
{
  ScopedDataHome home;
  Brelvo plug;

  IGraphics* Gui() { return static_cast<IGraphics*>(plug.GetGUI()); }
  IControl* Control(int index) { return Gui()->GetControl(index); }

  std::string TextOf(int index)
  {
    auto* text = dynamic_cast<ISVGTextControl*>(Control(index));
    return text ? text->GetText() : "(not a text control)";
  }

  std::vector<int> Visible()
  {
    std::vector<int> visible;
    for (int i = 0; i < Gui()->GetNControls(); ++i)
      if (!Control(i)->mHidden) visible.push_back(i);
    return visible;
  }

  void CleanAll()
  {
    for (int i = 0; i < Gui()->GetNControls(); ++i) Control(i)->mDirty = Control(i)->mRedrawRequested = false;
  }

  std::vector<int> Dirty()
  {
    std::vector<int> dirty;
    for (int i = 0; i < Gui()->GetNControls(); ++i)
      if (Control(i)->mDirty) dirty.push_back(i);
    return dirty;
  }

  // Sets a parameter by its real value as the host would, on this thread.
  void Set(int index, double value)
  {
    WDL_MutexLock lock(&plug.mMutex);
    plug.GetParam(index)->Set(value);
    plug.OnParamChange(index);
  }

  // The skin and the layout at scale, as the "GUI Scale" parameter would set them; the window
  // follows unless told not to.
  void Rescale(double scale, bool resizeWindow = true)
  {
    plug.SetGUIScalePair(scale);
    plug.ScaleSkinImages();
    plug.LayoutGUI(nullptr, kLayoutRescale);
    if (resizeWindow) Gui()->Resize(int(616 * scale), int(352 * scale), 1);
  }

  // Redraws the whole window into the back buffer.
  void RedrawAll()
  {
    Gui()->PrepDraw();
    IRECT all(0, 0, Gui()->Width(), Gui()->Height());
    Gui()->Draw(&all);
  }

  // The colour of one back-buffer pixel as "#rrggbb".
  std::string PixelAt(int x, int y)
  {
    const LICE_pixel pixel = *LICE_PixelAt(Gui()->GetDrawBitmap(), x, y);
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", LICE_GETR(pixel), LICE_GETG(pixel), LICE_GETB(pixel));
    return text;
  }
};
