#pragma once
// Points fontconfig at the DejaVu fonts alone, so pixel and size results do not depend on what else
// is installed. Must run before the first font is made; test programs call it from a static object.
// The config and its cache live in the test's working folder (the build tree).

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

inline void PinTestFonts()
{
  static bool pinned = false;
  if (pinned) return;
  pinned = true;
  char cwd[4096];
  if (!getcwd(cwd, sizeof(cwd))) return;
  const std::string folder = std::string(cwd) + "/pinned-fonts-cache";
  const std::string config = std::string(cwd) + "/pinned-fonts.conf";
  if (FILE* file = std::fopen(config.c_str(), "w")) {
    std::fprintf(file,
                 "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
                 "  <dir>/usr/share/fonts/truetype/dejavu</dir>\n  <cachedir>%s</cachedir>\n"
                 "  <match target=\"pattern\"><edit name=\"family\" mode=\"append_last\">"
                 "<string>DejaVu Sans</string></edit></match>\n"
                 "</fontconfig>\n",
                 folder.c_str());
    std::fclose(file);
    setenv("FONTCONFIG_FILE", config.c_str(), 1);
  }
}

struct PinTestFontsAtStart
{
  PinTestFontsAtStart() { PinTestFonts(); }
};
