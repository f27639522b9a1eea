#pragma once
// A plug-in with a GUI object whose back buffer the skinned controls draw into, pictures built
// the way the skin builds them, and pixel probes.

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <vector>

#include "graphics/ISVGImage.h"
#include "tests/graphics/GraphicsDoubles.h"
#include "tests/lice/PinnedFonts.h"
#include "tests/svg/ShapeFixtures.h"

// The window-system double, also recording the cursors asked for.
class ControlsGraphics : public TestGraphics
{
public:
  using TestGraphics::TestGraphics;
  void SetCursor(int cursor) override { cursors.push_back(cursor); }
  std::vector<int> cursors;
};

struct Pixel
{
  int a, r, g, b;
  bool operator==(const Pixel& o) const { return a == o.a && r == o.r && g == o.g && b == o.b; }
  bool operator!=(const Pixel& o) const { return !(*this == o); }
};

inline std::ostream& operator<<(std::ostream& os, const Pixel& p)
{
  return os << "{" << p.a << ", " << p.r << ", " << p.g << ", " << p.b << "}";
}

inline IRECTResize Layout(int l, int t, int w, int h)
{
  return IRECTResize(IRECTp(l), IRECTp(t), IRECTp(w), IRECTp(h));
}

// Appends a layer of the given shapes (one per frame), counting frames as the skin builder does.
inline ISVGLayer* AddLayer(ISVGImage* image, std::initializer_list<ISVGShape*> shapes)
{
  auto* layer = new ISVGLayer();
  for (ISVGShape* shape : shapes) layer->mShapes.Add(shape);
  image->mLayers.Add(layer);
  image->mFrames = std::max(image->mFrames, layer->mShapes.GetSize());
  return layer;
}

// A vector text shape as the skin makes them: centred, middle, no effects.
inline ISVGShape* TextShape(const char* text, int size, const IColor& color, bool bold = false)
{
  ISVGLayer scratch;
  WDL_String string(text);
  ISVGShape* shape = scratch.AddVectorText(&string, "Verdana", size, bold ? 1 : 0, 0, 1, 1, 0);
  scratch.mShapes.Delete(0, false);
  shape->mColor = color;
  return shape;
}

struct ControlsFixture
{
  explicit ControlsFixture(int w = 120, int h = 60, int nParams = 4) : width(w), height(h)
  {
    PinTestFonts();
    plug = new HostCallRecordingPlug(nParams);
    graphics = new ControlsGraphics(plug, w, h);
    plug->AttachGraphics(graphics);
  }
  ~ControlsFixture() { delete plug; }
  ControlsFixture(const ControlsFixture&) = delete;
  ControlsFixture& operator=(const ControlsFixture&) = delete;

  template <class Control>
  Control* Attach(Control* control)
  {
    graphics->AttachControl(control);
    return control;
  }

  // A picture owned by the fixture (the skin owns them in the product).
  ISVGImage* NewImage()
  {
    images.emplace_back(new ISVGImage());
    return images.back().get();
  }

  void DrawAll()
  {
    IRECT all(0, 0, width, height);
    graphics->Draw(&all);
  }

  // Redraws only what the controls report dirty.
  void DrawDirty()
  {
    IRECT dirty;
    if (graphics->IsDirty(&dirty)) graphics->Draw(&dirty);
  }

  Pixel At(int x, int y) const
  {
    const auto* bytes = reinterpret_cast<const unsigned char*>(LICE_PixelAt(graphics->GetDrawBitmap(), x, y));
    return Pixel{bytes[0], bytes[1], bytes[2], bytes[3]};
  }

  std::vector<LICE_pixel> Snapshot() const
  {
    const LICE_pixel* bits = graphics->GetDrawBitmap()->getBits();
    return std::vector<LICE_pixel>(bits, bits + width * height);
  }

  int width, height;
  HostCallRecordingPlug* plug;
  ControlsGraphics* graphics;
  std::vector<std::unique_ptr<ISVGImage>> images;
};
