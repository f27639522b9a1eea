// Names as messages show them: every character that could drive a terminal, reorder or break what it
// shows, or read the same as another text is written as an escape; all else stays as typed.
#include <gtest/gtest.h>

#include "plug/PrintableText.h"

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
      // Bytes that are no well-formed UTF-8, each as its value.
      {"cut \xc3", "cut \\xc3"},
      {"\xc0\xaf \xed\xa0\x80", "\\xc0\\xaf \\xed\\xa0\\x80"},
  };
  for (const auto& c : cases) EXPECT_EQ(PrintableText(c.text), c.shown) << c.text;
}

}  // namespace
