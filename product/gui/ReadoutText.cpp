#include "product/gui/ReadoutText.h"

#include "engine/levels/LevelConversions.h"

#include <cstdio>
#include <cstring>

namespace {

// "-0.0", "-0" and " -0.0" become "0.0", "0" and " 0.0": a level that rounds to zero has no sign.
void DropNegativeZero(char* text)
{
  char* minus = std::strchr(text, '-');
  if (!minus) return;
  for (const char* c = minus + 1; *c; ++c)
    if (*c != '0' && *c != '.') return;
  std::memmove(minus, minus + 1, std::strlen(minus));
}

}  // namespace

void FormatPeakNumber(char (&text)[kReadoutTextSize], double db)
{
  const double rounded = RoundToTenth(db);
  if (rounded > kLevelFloorDb) {
    std::snprintf(text, sizeof text, " %.1lf", rounded);
    DropNegativeZero(text);
  } else {
    std::snprintf(text, sizeof text, "-inf");
  }
}

void FormatReadout(char (&text)[kReadoutTextSize], bool offsetOn, bool valid, int decimals, double value,
                   double refLevel, double floorValue)
{
  if (!valid) {
    std::snprintf(text, sizeof text, "---");
    return;
  }
  // The floor is tested on the reading itself, before the reference is taken off; a reading that
  // is no number reads as below it, as the output parameters take it.
  if (!(value >= floorValue)) {
    std::snprintf(text, sizeof text, "-inf");
    return;
  }
  char format[16];
  std::snprintf(format, sizeof format, "%%.%dlf", decimals);
  std::snprintf(text, sizeof text, format, offsetOn ? value - refLevel : value);
  DropNegativeZero(text);
}
