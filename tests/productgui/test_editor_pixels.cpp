// Pixels of the whole editor drawn into the back buffer: the colours each mode must show where
// only its backgrounds lie, at scale 1.0 and 2.0, readings and words that show whole, and redraws of dirty areas from
// kept shape renderings that equal a fresh full redraw.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "graphics/ISVGImage.h"
#include "product/gui/BrelvoLayout.h"
#include "product/gui/BrelvoSkin.h"
#include "tests/productgui/EditorModelFixture.h"

namespace {
const char* const kPanelColours[] = {"#ed9c2f", "#4b759f", "#30353a"};
}

using EditorPixels = EditorModelFixture;

TEST_F(EditorPixels, BackgroundsOfEveryMode)
{
  for (double scale : {1.0, 2.0}) {
    Rescale(scale);
    auto at = [&](int x, int y) { return PixelAt(int(x * scale), int(y * scale)); };
    for (int type : {kTypeRMS, kTypeEBU, kTypeDIAL}) {
      SCOPED_TRACE(std::to_string(scale) + " mode " + std::to_string(type));
      Set(kType, type);
      RedrawAll();
      EXPECT_EQ(at(3, 200), kPanelColours[type]);    // left of the readouts
      EXPECT_EQ(at(300, 345), kPanelColours[type]);  // below them
      EXPECT_EQ(at(200, 86), "#e4d9bc");             // header strip under the settings
      EXPECT_EQ(at(450, 86), "#e4d9bc");
      EXPECT_EQ(at(402, 200), "#eae7d4");  // meter background left of channel 1's bar
      EXPECT_EQ(at(530, 150), "#eae7d4");  // and of channel 5
    }
  }
}

namespace {

// The first and last column of area where drawing text on the control changed pixels; {-1, -1}
// when it changed none. Each control is drawn with and without its text.
std::pair<int, int> InkColumns(EditorModelFixture& editor, int ctrl, const char* text, IRECT area)
{
  auto* control = dynamic_cast<ISVGTextControl*>(editor.Control(ctrl));
  const std::string kept = control->GetText();
  auto draw = [&](const char* shown) {
    control->SetText(shown);
    editor.Gui()->Draw(&area);
    std::vector<std::string> pixels;
    for (int y = area.T; y < area.B; ++y)
      for (int x = area.L; x < area.R; ++x) pixels.push_back(editor.PixelAt(x, y));
    return pixels;
  };
  const std::vector<std::string> blank = draw(""), inked = draw(text);
  control->SetText(kept.c_str());
  std::pair<int, int> columns(-1, -1);
  for (size_t i = 0; i < blank.size(); ++i) {
    if (blank[i] == inked[i]) continue;
    const int x = area.L + int(i % size_t(area.W()));
    if (columns.first < 0 || x < columns.first) columns.first = x;
    columns.second = std::max(columns.second, x);
  }
  return columns;
}

}  // namespace

// Every reading shows whole at every scale, whatever the face stands in for the skin's: the widest
// values a readout holds leave the edge columns of its box untouched (a text cut at the box would
// reach them), and the maker's two words keep apart.
TEST_F(EditorPixels, ReadingsAndMakerWordsShowWhole)
{
  for (double scale : {0.5, 1.0, 2.0, 3.0}) {
    Rescale(scale);
    for (int type : {kTypeRMS, kTypeEBU, kTypeDIAL}) {
      Set(kType, type);
      RedrawAll();
      for (int readout = 0; readout < kNumReadouts; ++readout) {
        if (ReadoutMode(readout) != type) continue;
        const int ctrl = plug.ReadoutControl(2 * readout);
        const IRECT box = Control(ctrl)->mRECT;
        for (const char* value : {"-144.0", "-115.2", "100.0"}) {
          SCOPED_TRACE("scale " + std::to_string(scale) + ", readout " + std::to_string(readout) + ", " + value);
          const auto [left, right] = InkColumns(*this, ctrl, value, box);
          EXPECT_GT(left, box.L);
          EXPECT_LT(right, box.R - 1);
        }
      }
    }
    // The maker's words: "QV" (control 14) ends before "Halvik" (15) begins.
    const IRECT words = Control(14)->mRECT.Union(Control(15)->mRECT);
    const auto initials = InkColumns(*this, 14, "QV", words), name = InkColumns(*this, 15, "Halvik", words);
    EXPECT_LT(initials.second, name.first) << "scale " << scale;
  }
}

namespace {

struct KeptRenderings : EditorModelFixture
{
  // Redraws what is dirty area by area, as the window does.
  void RedrawDirty()
  {
    IRECT dirty;
    if (!Gui()->IsDirty(&dirty)) return;
    for (IRECT area : Gui()->DirtyAreas()) Gui()->Draw(&area);
  }

  void MarkAllDirty()
  {
    for (int i = 0; i < Gui()->GetNControls(); ++i) Control(i)->SetDirty(false);
  }

  // Bars, lamps, peak numbers and every readout take values of frame n (n and n + 7 alike).
  void MeterFrame(int n)
  {
    char text[16];
    for (int k = 0; k < kNumMeterChannels; ++k) {
      for (int bar : {kLevelBarSlot, kDialogueBarSlot})
        Gui()->SetControlFromPlug(plug.MeterControl(bar + k), double((n * 3 + k) % 7) / 6.0);
      for (int lamp : {kLevelLedSlot, kDialogueLedSlot})
        Gui()->SetControlFromPlug(plug.MeterControl(lamp + k), (n + k) % 2);
      std::snprintf(text, sizeof text, "%.1f", -3.0 - (n + k) % 7);
      static_cast<ISVGTextControl*>(Control(plug.MeterControl(kPeakTextSlot + k)))->SetText(text);
    }
    for (int readout = 0; readout < kNumReadouts; ++readout) {
      std::snprintf(text, sizeof text, (n + readout) % 7 == 0 ? "---" : "%.1f", -23.0 - (n + readout) % 7);
      static_cast<ISVGTextControl*>(Control(plug.ReadoutControl(2 * readout)))->SetText(text);
    }
    RedrawDirty();
  }

  std::vector<LICE_pixel> BackBuffer()
  {
    const LICE_pixel* bits = Gui()->GetDrawBitmap()->getBits();
    return std::vector<LICE_pixel>(bits, bits + Gui()->Width() * Gui()->Height());
  }

  // The back buffer equals a full redraw that keeps no rendering; the editor then draws on with
  // kept renderings, from a full redraw.
  void ExpectAsFreshFullRedraw(const char* after)
  {
    SCOPED_TRACE(after);
    const std::vector<LICE_pixel> drawn = BackBuffer();
    Gui()->PrepDraw();
    Gui()->ShapeCache().SetBudget(0);
    IRECT all(0, 0, Gui()->Width(), Gui()->Height());
    Gui()->Draw(&all);
    const std::vector<LICE_pixel> fresh = BackBuffer();
    ASSERT_EQ(drawn.size(), fresh.size());
    int differing = 0, first = -1;
    for (size_t i = 0; i < drawn.size(); ++i)
      if (drawn[i] != fresh[i] && differing++ == 0) first = int(i);
    EXPECT_EQ(differing, 0) << "first at " << first % Gui()->Width() << ", " << first / Gui()->Width();
    RedrawAll();
  }
};

}  // namespace

// Meter frames, mode changes (controls hidden and shown), a colour change of a skin picture and a
// rescale, each redrawn through the dirty areas with kept shape renderings, leave the back buffer
// exactly as a full redraw without them.
TEST_F(KeptRenderings, DrawAsAFreshFullRedraw)
{
  for (double scale : {1.0, 2.0}) {
    SCOPED_TRACE(scale);
    Rescale(scale, true);
    RedrawAll();
    for (int n = 0; n < 10; ++n) MeterFrame(n);
    ExpectAsFreshFullRedraw("meter frames");

    for (int type : {kTypeEBU, kTypeDIAL, kTypeRMS}) {
      Set(kType, type);
      RedrawDirty();
      MeterFrame(type);
      MeterFrame(type + 7);
    }
    ExpectAsFreshFullRedraw("mode changes");

    ISVGShape* box = plug.SkinImages().Get(kSkinReadoutBox)->mLayers.Get(0)->mShapes.Get(0);
    const IColor colour = box->mColor;
    box->mColor = IColorFromHex("#102030", 255);
    MarkAllDirty();
    RedrawDirty();
    ExpectAsFreshFullRedraw("a colour change");
    box->mColor = colour;
    MarkAllDirty();
    RedrawDirty();
    MeterFrame(3);
    ExpectAsFreshFullRedraw("the colour back");
  }
  // Rescaled in place: the window keeps its size and the renderings kept at the old scale, and
  // is redrawn as a whole into a cleared back buffer (the controls leave part of it empty).
  Rescale(1.0, false);
  MeterFrame(4);
  LICE_FillRect(Gui()->GetDrawBitmap(), 0, 0, Gui()->Width(), Gui()->Height(), 0, 1.0f, LICE_BLIT_MODE_COPY);
  IRECT all(0, 0, Gui()->Width(), Gui()->Height());
  Gui()->Draw(&all);
  ExpectAsFreshFullRedraw("a rescale");
}
