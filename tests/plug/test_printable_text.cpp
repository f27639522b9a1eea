// Names as messages show them: every character that could drive a terminal, reorder or break what it
// shows, or read the same as another text is written as an escape; all else stays as typed. Checked
// against Unicode's own data files as well as by example.
#include <gtest/gtest.h>

#include "plug/PrintableText.h"
#include "tests/support/UnicodeProperties.h"

namespace {

TEST(PrintableText, EscapesWhatATerminalWouldActOnAndNothingElse)
{
  const struct
  {
    const char* text;
    const char* shown;
  } cases[] = {
      {"plain name.wav", "plain name.wav"},
      {"\xc3\xa9t\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x8e\xb5",
       "\xc3\xa9t\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x8e\xb5"},
      {"line\nreturn\rtab\t", "line\\nreturn\\rtab\\t"},
      {"\x1b[31mred\x07\x7f", "\\x1b[31mred\\x07\\x7f"},
      {"c1 \xc2\x9b and \xc2\xa0", "c1 \\u009b and \xc2\xa0"},
      // The escape character itself: a name holding the four characters \x1b differs from ESC.
      {"\\x1b", "\\\\x1b"},
      {"C:\\presets\\", "C:\\\\presets\\\\"},
      // Bidirectional controls and the line and paragraph separators; their neighbours stay.
      {"a\xe2\x80\xaa\xe2\x80\xab\xe2\x80\xac\xe2\x80\xad\xe2\x80\xae", "a\\u202a\\u202b\\u202c\\u202d\\u202e"},
      {"b\xe2\x81\xa6\xe2\x81\xa7\xe2\x81\xa8\xe2\x81\xa9", "b\\u2066\\u2067\\u2068\\u2069"},
      {"c\xe2\x80\xa8\xe2\x80\xa9", "c\\u2028\\u2029"},
      {"kept \xe2\x80\xa7\xe2\x80\xaf\xe2\x81\xb0", "kept \xe2\x80\xa7\xe2\x80\xaf\xe2\x81\xb0"},
      // The bidirectional marks (left-to-right, right-to-left, Arabic letter), and characters that show
      // nothing: zero-width space, word joiner, byte order mark, soft hyphen, Hangul filler, an
      // invisible operator, a language tag and a musical format control (past U+FFFF: "\U").
      {"a\xe2\x80\x8e"
       "b\xe2\x80\x8f"
       "c\xd8\x9c"
       "d",
       "a\\u200eb\\u200fc\\u061cd"},
      {"\xe2\x80\x8b \xe2\x81\xa0 \xef\xbb\xbf \xc2\xad \xe3\x85\xa4 \xe2\x81\xa2",
       "\\u200b \\u2060 \\ufeff \\u00ad \\u3164 \\u2062"},
      {"\xf3\xa0\x80\x81\xf0\x9d\x85\xb3"
       "1",
       "\\U000e0001\\U0001d1731"},
      // Joiners kept where emoji and scripts need them: a ZWJ emoji sequence, one with a variation
      // selector, Persian with a non-joiner, Devanagari with a joiner after the virama.
      {"\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x92\xbb \xe2\x9d\xa4\xef\xb8\x8f\xe2\x80\x8d\xf0\x9f\x94\xa5",
       "\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x92\xbb \xe2\x9d\xa4\xef\xb8\x8f\xe2\x80\x8d\xf0\x9f\x94\xa5"},
      {"\xd9\x85\xdb\x8c\xe2\x80\x8c\xd8\xae\xd9\x88\xd8\xa7\xd9\x87\xd9\x85 "
       "\xe0\xa4\x95\xe0\xa5\x8d\xe2\x80\x8d\xe0\xa4\xb7",
       "\xd9\x85\xdb\x8c\xe2\x80\x8c\xd8\xae\xd9\x88\xd8\xa7\xd9\x87\xd9\x85 "
       "\xe0\xa4\x95\xe0\xa5\x8d\xe2\x80\x8d\xe0\xa4\xb7"},
      // ... and escaped elsewhere: next to ASCII, at either end, doubled, before a character that
      // shows nothing.
      {"a\xe2\x80\x8d"
       "b\xe2\x80\x8c"
       "c",
       "a\\u200db\\u200cc"},
      {"\xe2\x80\x8d\xf0\x9f\x91\xa9\xe2\x80\x8d", "\\u200d\xf0\x9f\x91\xa9\\u200d"},
      {"\xd9\x85\xe2\x80\x8c\xe2\x80\x8c\xd9\x85 \xd9\x85\xe2\x80\x8c\xe2\x80\x8b",
       "\xd9\x85\\u200c\\u200c\xd9\x85 \xd9\x85\\u200c\\u200b"},
      // Variation selectors kept right after a character outside ASCII or a keycap base (emoji and
      // text presentation, an ideographic variant), escaped after other ASCII, at the start and when
      // doubled.
      {"\xe2\x9d\xa4\xef\xb8\x8f #\xef\xb8\x8f\xe2\x83\xa3 \xe8\xbe\xbb\xf3\xa0\x84\x80",
       "\xe2\x9d\xa4\xef\xb8\x8f #\xef\xb8\x8f\xe2\x83\xa3 \xe8\xbe\xbb\xf3\xa0\x84\x80"},
      {"a\xef\xb8\x8f \xef\xb8\x8e\xe2\x9d\xa4\xef\xb8\x8f\xef\xb8\x8f",
       "a\\ufe0f \\ufe0e\xe2\x9d\xa4\xef\xb8\x8f\\ufe0f"},
      // Mongolian free variation selectors after a Mongolian letter only.
      {"\xe1\xa0\xa0\xe1\xa0\x8b a\xe1\xa0\x8b", "\xe1\xa0\xa0\xe1\xa0\x8b a\\u180b"},
      // A region's flag (the black flag, tags, the cancel tag) stays; tags anywhere else, or without
      // their cancel tag, are escaped.
      {"\xf0\x9f\x8f\xb4\xf3\xa0\x81\xa7\xf3\xa0\x81\xa2\xf3\xa0\x81\xa5\xf3\xa0\x81\xae\xf3\xa0\x81\xa7\xf3\xa0\x81"
       "\xbf",
       "\xf0\x9f\x8f\xb4\xf3\xa0\x81\xa7\xf3\xa0\x81\xa2\xf3\xa0\x81\xa5\xf3\xa0\x81\xae\xf3\xa0\x81\xa7\xf3\xa0\x81"
       "\xbf"},
      {"a\xf3\xa0\x81\xa1\xf3\xa0\x81\xbf \xf0\x9f\x8f\xb4\xf3\xa0\x81\xa1 \xf0\x9f\x8f\xb4\xf3\xa0\x81\xbf",
       "a\\U000e0061\\U000e007f \xf0\x9f\x8f\xb4\\U000e0061 \xf0\x9f\x8f\xb4\\U000e007f"},
      // Bytes that are no well-formed UTF-8, each as its value.
      {"cut \xc3", "cut \\xc3"},
      {"\xc0\xaf \xed\xa0\x80", "\\xc0\\xaf \\xed\\xa0\\x80"},
  };
  for (const auto& c : cases) EXPECT_EQ(PrintableText(c.text), c.shown) << c.text;
}

// Each code point on its own is escaped exactly when it is a control, a line or paragraph separator,
// or what Unicode's data lists as default ignorable or as a bidirectional control.
TEST(PrintableText, EscapesWhatUnicodeListsAsControlsAndIgnorable)
{
  const std::vector<bool> ignorable = ReadUnicodeProperty("DerivedCoreProperties.txt", "Default_Ignorable_Code_Point");
  const std::vector<bool> bidiControl = ReadUnicodeProperty("PropList.txt", "Bidi_Control");
  const std::vector<bool> control = ReadUnicodeProperty("extracted/DerivedGeneralCategory.txt", "Cc");
  ASSERT_FALSE(ignorable.empty() || bidiControl.empty() || control.empty()) << "the unicode-data package is needed";
  for (unsigned codePoint = 0; codePoint <= 0x10FFFF; ++codePoint) {
    if (codePoint >= 0xD800 && codePoint <= 0xDFFF) continue;
    const bool escaped = control[codePoint] || ignorable[codePoint] || bidiControl[codePoint] || codePoint == 0x2028 ||
                         codePoint == 0x2029 || codePoint == '\\';
    const std::string text = UTF8Of(codePoint);
    ASSERT_EQ(PrintableText(text) != text, escaped) << std::hex << codePoint;
  }
}

}  // namespace
