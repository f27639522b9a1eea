// The harness's JSON: members separated and nested as measure prints them, strings escaped so that
// any name or text stays one valid JSON string, numbers taken from display texts.
#include <gtest/gtest.h>

#include <sstream>

#include "host/output/JSONWriter.h"

namespace {

TEST(JSONWriter, NestedObjectsOnOneLine)
{
  std::ostringstream out;
  JSONWriter json(out);
  json.BeginObject();
  json.BeginObject("empty");
  json.EndObject();
  json.BeginObject("values");
  json.StringMember("text", "-23.4 LUFS");
  json.NumberMember("number", "-23.41 LUFS");
  json.NumberMember("none", "---");
  json.EndObject();
  json.EndObject();
  EXPECT_EQ(out.str(), R"({"empty": {}, "values": {"text": "-23.4 LUFS", "number": -23.41, "none": null}})");
}

TEST(JSONWriter, StringsAndNumbers)
{
  const struct
  {
    const char* text;
    const char* string;
  } strings[] = {
      {"plain", R"("plain")"},
      {"a \"b\" \\c", R"("a \"b\" \\c")"},
      {"tab\tline\nbell\x07 del\x7f", R"("tab\u0009line\u000abell\u0007 del\u007f")"},
      {"c1 \xc2\x9b and \xc2\xa0 (not a control)", "\"c1 \\u009b and \xc2\xa0 (not a control)\""},
      {"\xc3\xa9t\xc3\xa9", "\"\xc3\xa9t\xc3\xa9\""},
      // Controls that reorder or break what a terminal or page shows, and their neighbours, which stay.
      {"bidi \xe2\x80\xae x \xe2\x81\xa6 y \xe2\x81\xa9", R"("bidi \u202e x \u2066 y \u2069")"},
      {"lines \xe2\x80\xa8 \xe2\x80\xa9", R"("lines \u2028 \u2029")"},
      {"kept \xe2\x80\xa7\xe2\x80\xaf\xe2\x81\xb0", "\"kept \xe2\x80\xa7\xe2\x80\xaf\xe2\x81\xb0\""},
      // Direction marks and characters that show nothing, as messages escape them; past U+FFFF as
      // a surrogate pair. An emoji sequence's joiner stays.
      {"marks \xe2\x80\x8e\xe2\x80\x8f\xd8\x9c \xe2\x80\x8b\xef\xbb\xbf", R"("marks \u200e\u200f\u061c \u200b\ufeff")"},
      {"tag \xf3\xa0\x80\x81", R"("tag \udb40\udc01")"},
      {"\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x92\xbb", "\"\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x92\xbb\""},
      // Bytes that are no well-formed UTF-8 (cut off, stray, overlong, a surrogate, past U+10FFFF),
      // each replaced, so that the output is valid JSON.
      {"cut \xc2", R"("cut \ufffd")"},
      {"\xff stray \x80", R"("\ufffd stray \ufffd")"},
      {"\xc0\xaf", R"("\ufffd\ufffd")"},
      {"\xed\xa0\x80", R"("\ufffd\ufffd\ufffd")"},
      {"\xf4\x90\x80\x80", R"("\ufffd\ufffd\ufffd\ufffd")"},
  };
  for (const auto& c : strings) EXPECT_EQ(JSONWriter::String(c.text), c.string) << c.text;

  const struct
  {
    const char* text;
    const char* number;
  } numbers[] = {{"-23.41 LUFS", "-23.41"},
                 {"0.00 LU", "0.00"},
                 {"6.10\tdB", "6.10"},
                 {"12", "12"},
                 {"-17.10", "-17.10"},
                 {"-0.00 dB", "-0.00"},
                 {"1.5e3 Hz", "1.5e3"},
                 {"2E+2", "2E+2"},
                 {" 3.0\n", "3.0"},
                 {"--- LU", "null"},
                 {"", "null"},
                 {"  ", "null"},
                 {"inf dB", "null"},
                 {"-inf", "null"},
                 {"nan", "null"},
                 // Words that a reader takes for a number but JSON does not: written as null, not as guessed.
                 {"+3.0", "null"},
                 {"03", "null"},
                 {"-01", "null"},
                 {"1.5dB", "null"},
                 {"-", "null"},
                 {".5", "null"},
                 {"1.", "null"},
                 {"1e", "null"},
                 {"1e+", "null"},
                 {"0x10", "null"},
                 {"1e999", "null"},
                 {"3,5 dB", "null"}};
  for (const auto& c : numbers) EXPECT_EQ(JSONWriter::NumberFromDisplayText(c.text), c.number) << c.text;
}

}  // namespace
