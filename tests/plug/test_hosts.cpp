/*
 * Tests host identification and the host-layer text helpers. LookUpHost matches a name by
 * substrings in a fixed order, and GetHostNameStr maps a code back to a display name, cut to the
 * buffer. FormatTimeStamp renders a moment in the process time zone, and CurrentTime returns a
 * buffer owned by the calling thread.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>

#include "plug/Hosts.h"
#include "tests/plug/HookRecordingPlug.h"

// The order of checks decides overlapping names. "LiveProfessor 2" gives 45 rather than Live's 9,
// and a REAPER name containing "cubase" gives Cubase's 3. "Pro Tools" with a space, empty text and
// null all give 0.
TEST(Hosts, LookUpByOrderedSubstrings)
{
  const struct
  {
    const char* name;
    int host;
    const char* display;
  } cases[] = {
      {"ProTools", 2, "ProTools"},
      {"Pro Tools", 0, "Unknown"},
      {"LiveProfessor 2", 45, "LiveProfessor"},
      {"Ableton Live 11", 9, "Live"},
      {"Cubase", 3, "Cubase"},
      {"REAPER with cubase inside", 3, "Cubase"},
      {"Adobe Audition", 17, "Audition"},
      {"GoldWave", 17, "Audition"},
      {"Vegas Pro", 6, "Unknown"},
      {"Bitwig Studio", 33, "Bitwig"},
      {"Blue Cat's VST Host", 39, "Blue Cat's VST Host"},
      {"", 0, "Unknown"},
      {nullptr, 0, "Unknown"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LookUpHost(c.name), c.host) << (c.name ? c.name : "null");
    char display[24];
    GetHostNameStr(c.host, display, sizeof(display));
    EXPECT_STREQ(display, c.display);
  }
  char display[24];
  // Codes with no name of their own, including negatives and codes past the list, print "Unknown".
  for (int code : {-1, 10, 11, 19, 46}) {
    GetHostNameStr(code, display, sizeof(display));
    EXPECT_STREQ(display, "Unknown") << code;
  }
}

TEST(Hosts, LongNamesAreCutNotOverflowed)
{
  const std::string tail(1000, 'a');
  // A name found only at its start gives 1.
  EXPECT_EQ(LookUpHost((tail + "reaper").c_str()), 0);  // beyond the first 255 characters
  EXPECT_EQ(LookUpHost(("reaper" + tail).c_str()), 1);
  char lower[8];
  // The copy keeps size minus one characters plus the terminator, so 8 bytes hold the seven
  // characters "abcdefg".
  ToLower(lower, "ABCDEFGHIJ", sizeof(lower));
  EXPECT_STREQ(lower, "abcdefg");
}

TEST(Hosts, SetHostAndStrings)
{
  HookRecordingPlug plug(1);
  plug.SetHost("ProTools", 12);
  EXPECT_EQ(plug.GetHost(), kHostProTools);
  EXPECT_EQ(plug.GetHostVersion(), 12);
  EXPECT_STREQ(plug.GetHostName(), "ProTools");
  char cut[4];
  // A 4-byte buffer keeps three characters and the terminator.
  GetHostNameStr(kHostProTools, cut, sizeof(cut));
  EXPECT_STREQ(cut, "Pro");
}

namespace {
// Formats a fixed moment in the given POSIX time zone.
std::string StampIn(const char* zone, std::time_t when)
{
  // The getenv result can be overwritten by setenv, so its text is copied before TZ changes.
  const char* old = std::getenv("TZ");
  const std::string saved = old ? old : "";
  setenv("TZ", zone, 1);
  tzset();
  char text[64];
  FormatTimeStamp(when, text, sizeof(text));
  // Restores the previous TZ, or removes it, and calls tzset again so later tests see the original
  // zone.
  if (old)
    setenv("TZ", saved.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
  return text;
}
}  // namespace

TEST(Hosts, TimeStampOffsets)
{
  const std::time_t midYear = 1781000000;     // 2026-06-09 10:13:20 UTC
  const std::time_t newYearEve = 1798757999;  // 2026-12-31 22:59:59 UTC
  const struct
  {
    const char* zone;
    std::time_t when;
    const char* text;
  } cases[] = {
      {"UTC", midYear, "20260609 10:13 +0000"},        {"XST-2", midYear, "20260609 12:13 +0200"},  // two hours east
      {"XST3:30", midYear, "20260609 06:43 -0330"},     // three and a half hours west
      {"XST-2", newYearEve, "20270101 00:59 +0200"},    // local already in the next year
      {"XST3:30", 1798765200, "20261231 21:30 -0330"},  // 2027-01-01 01:00 UTC, local behind
      {"XST-14", midYear, "20260610 00:13 +1400"},      // local a day ahead
  };
  for (const auto& c : cases) EXPECT_EQ(StampIn(c.zone, c.when), c.text) << c.zone;
}

TEST(Hosts, CurrentTimeIsPerThread)
{
  const char* mine = CurrentTime();
  const char* other = nullptr;
  std::thread([&] { other = CurrentTime(); }).join();
  // Each thread gets its own buffer, so the two pointers differ. The text has the fixed
  // 20-character stamp layout.
  EXPECT_NE(mine, other);
  EXPECT_EQ(std::string(mine).size(), std::string("20260609 10:13 +0000").size());
}
