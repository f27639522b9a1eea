// A machine that has a face of the skin's name uses it rather than the stand-in. fontconfig is
// pointed at the DejaVu faces with DejaVu Serif renamed "Verdana" when the fonts are scanned.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "tests/lice/FontFaces.h"

namespace {
bool UseRenamingConfig()
{
  char cwd[4096];
  if (!getcwd(cwd, sizeof(cwd))) return false;
  const std::string config = std::string(cwd) + "/renamed-fonts.conf";
  FILE* file = std::fopen(config.c_str(), "w");
  if (!file) return false;
  // A cache folder of its own: the renamed scan must not meet the other tests' caches.
  std::fprintf(file,
               "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
               "  <dir>/usr/share/fonts/truetype/dejavu</dir>\n  <cachedir>%s/renamed-fonts-cache</cachedir>\n"
               "  <match target=\"scan\"><test name=\"family\"><string>DejaVu Serif</string></test>"
               "<edit name=\"family\" mode=\"assign\"><string>Verdana</string></edit></match>\n"
               "</fontconfig>\n",
               cwd);
  std::fclose(file);
  return setenv("FONTCONFIG_FILE", config.c_str(), 1) == 0;
}

const bool kConfigured = UseRenamingConfig();
}  // namespace

TEST(FontInstalled, TheSkinsOwnFaceWinsOverItsStandIn)
{
  ASSERT_TRUE(kConfigured);
  EXPECT_STREQ("Verdana", LICE_ResolveFontFamily("Verdana"));
  LICE_HFONT font = LICE_CreateFont(12, 0, 0, 0, 400, false, false, false, 0, 0, 0, 0, "Verdana");
  ASSERT_NE(nullptr, font);
  EXPECT_NE(std::string::npos, std::string(LICE_GetFontFile(font)).find("DejaVuSerif.ttf")) << LICE_GetFontFile(font);
  LICE_DeleteFont(font);
  // Neither "Droid Sans" nor its stand-in is in this set: fontconfig's best match decides.
  EXPECT_STREQ("Droid Sans", LICE_ResolveFontFamily("Droid Sans"));
}
