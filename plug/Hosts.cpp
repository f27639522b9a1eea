/*
 * Maps a host's name to a numeric code by substring search in a fixed order, and maps codes back
 * to display names through a table indexed by code. It also formats a local time stamp with its
 * UTC offset, either into the caller's buffer or into a per-thread buffer for the current moment.
 */
#include "plug/Hosts.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "plug/PlugText.h"

namespace {
struct HostSubstring
{
  const char* mText;
  int mHost;
};

// Tested in this order; the first contained substring wins ("liveprofessor" before "live").
const HostSubstring kHostSubstrings[] = {
    {"cubase", 3},
    {"reaper", 1},
    {"nuendo", 4},
    {"cakewalk", 5},
    {"samplitude", 8},
    {"fruity", 7},
    {"liveprofessor", 45},
    {"live", 9},
    {"melodyne", 12},
    {"vstmanlib", 13},
    {"aulab", 14},
    {"garageband", 22},
    {"forte", 15},
    {"chainer", 16},
    {"audition", 17},
    {"gold", 17},
    {"orion", 18},
    {"sawstudio", 20},
    {"logic", 21},
    {"digital", 23},
    {"audiomulch", 25},
    {"presonus", 26},
    {"vst3plugintesthost", 27},
    {"protools", 2},
    {"ardour", 28},
    {"standalone", 24},
    {"wavelab", 29},
    {"reason", 30},
    {"gwvst", 31},
    {"waveform", 32},
    {"bitwig studio", 33},
    {"vegas", 6},
    {"audacity", 34},
    {"acoustica", 35},
    {"plugindoctor", 36},
    {"izotope rx", 37},
    {"savihost", 38},
    {"blue cat's vst host", 39},
    {"sadie", 40},
    {"spectralayers", 41},
    {"vsthost", 42},
    {"vst plugin analyser", 43},
    {"wavosaur", 44},
};

// Indexed by host code; null entries have no display name.
const char* const kHostNames[] = {
    "Unknown",      "Reaper",
    "ProTools",     "Cubase",
    "Nuendo",       "Sonar",
    nullptr,        "FLStudio",
    "Samplitude",   "Live",
    nullptr,        nullptr,
    "Melodyne",     "VSTScanner",
    "AULab",        "Forte",
    "Chainer",      "Audition",
    "Orion",        nullptr,
    "SAWStudio",    "Logic",
    "GarageBand",   "DigitalPerformer",
    "Standalone",   "AudioMulch",
    "StudioOne",    "VST3PluginTestHost",
    "Ardour",       "WaveLab",
    "Reason",       "GoldWave",
    "Waveform",     "Bitwig",
    "Audacity",     "Acoustica",
    "PluginDoctor", "iZotope RX Audio Editor",
    "SAVIHost",     "Blue Cat's VST Host",
    "Sadie",        "SpectraLayers",
    "VSTHost",      "VST Plugin Analyser",
    "Wavosaur",     "LiveProfessor",
};
}  // namespace

void ToLower(char* dst, const char* src, std::size_t dstSize)
{
  CopyBounded(dst, src, dstSize);
  if (!dst) return;
  for (char* c = dst; *c; ++c) *c = (char)std::tolower((unsigned char)*c);
}

int LookUpHost(const char* hostName)
{
  char name[256];
  // Lower-casing into a 256-byte buffer also cuts long names, so the substring search sees only
  // their first 255 characters.
  ToLower(name, hostName, sizeof(name));
  for (const HostSubstring& entry : kHostSubstrings)
    if (std::strstr(name, entry.mText)) return entry.mHost;
  return kHostUnknown;
}

const char* HostDisplayName(int host)
{
  const int count = (int)(sizeof(kHostNames) / sizeof(kHostNames[0]));
  // Code 0, a negative code, a code past the table and a null entry all end in "Unknown".
  const char* name = (host > 0 && host < count) ? kHostNames[host] : nullptr;
  return name ? name : "Unknown";
}

void GetHostNameStr(int host, char* text, std::size_t textSize)
{
  CopyBounded(text, HostDisplayName(host), textSize);
}

bool FormatTimeStamp(std::time_t when, char* text, std::size_t textSize)
{
  if (!text || textSize == 0) return false;
  text[0] = 0;
  std::tm local{};
  std::tm utc{};
  if (!localtime_r(&when, &local) || !gmtime_r(&when, &utc)) return false;
  // The offset in minutes compares only clock times, so a date crossing needs the day correction:
  // local 01:30 on day 100 against UTC 23:00 on day 99 gives 90 - 1380 = -1290, plus 1440 = 150,
  // printed as +0230.
  int offset = (local.tm_hour * 60 + local.tm_min) - (utc.tm_hour * 60 + utc.tm_min);
  const int dayDifference = local.tm_yday - utc.tm_yday;
  // A difference of -2 or less means local time is already in the next year (yday 0 against 364),
  // so it counts as one day ahead.
  if (dayDifference == 1 || dayDifference <= -2)
    offset += 1440;
  else if (dayDifference == -1 || dayDifference >= 2)
    offset -= 1440;
  char date[64];
  // strftime returns 0 when the text did not fit, and text stays empty then.
  if (std::strftime(date, sizeof(date), "%Y%m%d %H:%M ", &local) == 0) return false;
  const int magnitude = offset < 0 ? -offset : offset;
  std::snprintf(text, textSize, "%s%c%02d%02d", date, offset < 0 ? '-' : '+', magnitude / 60, magnitude % 60);
  return true;
}

const char* CurrentTime()
{
  // Each thread gets its own buffer, so threads do not overwrite each other's stamps.
  thread_local char text[64];
  FormatTimeStamp(std::time(nullptr), text, sizeof(text));
  return text;
}

// The body is empty, so tracing only evaluates the arguments at the call.
void Trace(const char*, int, const char*, ...) {}
