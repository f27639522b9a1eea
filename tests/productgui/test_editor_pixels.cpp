// Pixels of the whole editor drawn into the back buffer: the colours each mode must show where
// only its backgrounds lie, at scale 1.0 and 2.0.
#include <gtest/gtest.h>

#include <string>

#include "tests/productgui/EditorModelFixture.h"

namespace {
const char* const kPanelColours[] = {"#ed9c2f", "#4b759f", "#30353a"};
}

using EditorPixels = EditorModelFixture;

TEST_F(EditorPixels, BackgroundsOfEveryMode)
{
  for (double scale : {1.0, 2.0}) {
    plug.mGUIScaleX = plug.mGUIScaleY = scale;
    plug.ScaleSkinImages();
    plug.LayoutGUI(nullptr, kLayoutRescale);
    Gui()->Resize(int(616 * scale), int(352 * scale), 1);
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
