// JSON written as it goes, for the harness's machine-readable output: objects of members, with
// ", " between members and ": " after a key, all on one line.
#pragma once

#include <ostream>
#include <string>
#include <vector>

class JSONWriter
{
public:
  explicit JSONWriter(std::ostream& out) : mOut(out) {}

  // An object: the outermost one, or a member's value.
  void BeginObject();
  void BeginObject(const std::string& key);
  void EndObject();
  void StringMember(const std::string& key, const std::string& value);
  // The number a display text starts with ("-23.41 LUFS"); null when it starts with none (below).
  void NumberMember(const std::string& key, const std::string& displayText);

  // The text as a JSON string: quotes and backslashes escaped, the characters messages escape
  // (controls, line and paragraph separators, bidirectional and other characters that show
  // nothing: PrintableText) as \u escapes, those past U+FFFF as surrogate pairs,
  // and each byte that is no part of well-formed UTF-8 replaced by \ufffd, so that the output is
  // valid JSON whatever the text holds.
  static std::string String(const std::string& text);
  // The first word of a display text (up to a blank, leading blanks skipped) when it is a JSON
  // number of finite value, as it is written ("-23.41" of "-23.41 LUFS"); "null" for any other
  // ("-inf", "nan", "---", "+3.0", "03", ".5", "1.5dB", "0x10", "1e999"), so that the output is
  // valid JSON and no number is guessed from a text that is not one.
  static std::string NumberFromDisplayText(const std::string& text);

private:
  void Key(const std::string& key);

  std::ostream& mOut;
  std::vector<bool> mFirstMember;  // one per open object: whether no member is written yet
};
