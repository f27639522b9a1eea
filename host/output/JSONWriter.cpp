/*
 * Writes JSON to mOut as it is called, with one flag per open object in mFirstMember so that Key
 * puts ", " before every member after the first. Each BeginObject needs a matching EndObject, and
 * members are written only inside an open object. Strings are escaped step by step through
 * TextStepAt. A number is taken from display text only when that text already reads as a JSON
 * number.
 */
#include "host/output/JSONWriter.h"

#include <cmath>
#include <cstdio>
#include <sstream>

#include "plug/PrintableText.h"

void JSONWriter::BeginObject()
{
  mOut << "{";
  mFirstMember.push_back(true);
}

void JSONWriter::BeginObject(const std::string& key)
{
  Key(key);
  BeginObject();
}

void JSONWriter::EndObject()
{
  mOut << "}";
  mFirstMember.pop_back();
}

void JSONWriter::StringMember(const std::string& key, const std::string& value)
{
  Key(key);
  mOut << String(value);
}

void JSONWriter::NumberMember(const std::string& key, const std::string& displayText)
{
  Key(key);
  mOut << NumberFromDisplayText(displayText);
}

void JSONWriter::Key(const std::string& key)
{
  if (!mFirstMember.back()) mOut << ", ";
  mFirstMember.back() = false;
  mOut << String(key) << ": ";
}

namespace {

// A code point as a JSON escape: past U+FFFF as its UTF-16 surrogate pair.
void AppendUnicodeEscape(unsigned codePoint, std::string* quoted)
{
  char escaped[16];
  if (codePoint > 0xFFFF) {
    // For example, U+1F600 gives offset 0xF600, a high half of 0xD800 + 0x3D = 0xD83D and a low
    // half of 0xDC00 + 0x200 = 0xDE00.
    const unsigned offset = codePoint - 0x10000;
    AppendUnicodeEscape(0xD800 + (offset >> 10), quoted);
    codePoint = 0xDC00 + (offset & 0x3FF);
  }
  std::snprintf(escaped, sizeof(escaped), "\\u%04x", codePoint);
  *quoted += escaped;
}

// The digits from text[at] on.
size_t DigitsAt(const std::string& text, size_t at)
{
  size_t end = at;
  while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
  return end - at;
}

// Whether a text is a number as JSON writes one: an optional minus, an integer part without
// leading zeros, then optionally a fraction and an exponent.
bool IsJSONNumber(const std::string& text)
{
  size_t at = text.compare(0, 1, "-") == 0 ? 1 : 0;
  const size_t integer = DigitsAt(text, at);
  // "0" and "-0.5" pass; "01", "-" and ".5" fail.
  if (integer == 0 || (integer > 1 && text[at] == '0')) return false;
  at += integer;
  if (at < text.size() && text[at] == '.') {
    const size_t fraction = DigitsAt(text, at + 1);
    if (fraction == 0) return false;
    at += 1 + fraction;
  }
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    // An optional sign after the e or E is skipped before its digits.
    at += at + 1 < text.size() && (text[at + 1] == '+' || text[at + 1] == '-') ? 2 : 1;
    const size_t exponent = DigitsAt(text, at);
    if (exponent == 0) return false;
    at += exponent;
  }
  return at == text.size();
}

}  // namespace

std::string JSONWriter::String(const std::string& text)
{
  std::string quoted = "\"";
  for (size_t at = 0; at < text.size();) {
    const TextStep step = TextStepAt(text, at);
    const char c = text[at];
    // A stray byte becomes the escape of U+FFFD, and an escaped step becomes its code point's
    // escape. Quote and backslash get a backslash; everything else is copied as it stands.
    if (step.kind == TextStep::kStrayByte) {
      quoted += "\\ufffd";
    } else if (step.kind == TextStep::kEscaped) {
      AppendUnicodeEscape(step.codePoint, &quoted);
    } else if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += c;
    } else {
      quoted.append(text, at, step.length);
    }
    at += step.length;
  }
  return quoted + "\"";
}

std::string JSONWriter::NumberFromDisplayText(const std::string& text)
{
  const char* blanks = " \t\n\r\f\v";
  const size_t start = text.find_first_not_of(blanks);
  // Empty or all-blank text gives null.
  if (start == std::string::npos) return "null";
  // Only the first blank-separated word counts, so "12.5 dB" gives "12.5" and "-inf" gives null.
  const std::string word = text.substr(start, text.find_first_of(blanks, start) - start);
  if (!IsJSONNumber(word)) return "null";
  std::istringstream stream(word);
  stream.imbue(std::locale::classic());
  double value = 0.0;
  // A word that passes the syntax check but cannot be read as a finite double, such as "1e999",
  // still gives null.
  if (!(stream >> value) || !std::isfinite(value)) return "null";
  // The word itself is returned, not the parsed double, so its digits stay exactly as displayed.
  return word;
}
