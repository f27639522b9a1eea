/*
 * Builds JSON text in mOut, keeping a stack with one first-member flag for each open object. Key
 * writes the comma separators and member names. String escapes text step by step. NumberMember
 * keeps a display text's leading number as written.
 */
#include "host/JSONWriter.h"

#include <cmath>
#include <cstdio>
#include <sstream>

#include "plug/PrintableText.h"

void JSONWriter::BeginObject()
{
  mOut << "{";
  // EndObject pops this flag, so each BeginObject needs exactly one EndObject.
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
  // Writes a comma before every member except the first of the innermost open object.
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
    // U+1F600 has an offset of 0xF600, which gives a high surrogate of 0xD83D and a low one of
    // 0xDE00.
    const unsigned offset = codePoint - 0x10000;
    AppendUnicodeEscape(0xD800 + (offset >> 10), quoted);
    codePoint = 0xDC00 + (offset & 0x3FF);
  }
  std::snprintf(escaped, sizeof(escaped), "\\u%04x", codePoint);
  *quoted += escaped;
}

}  // namespace

std::string JSONWriter::String(const std::string& text)
{
  std::string quoted = "\"";
  for (size_t at = 0; at < text.size();) {
    const TextStep step = TextStepAt(text, at);
    const char c = text[at];
    if (step.kind == TextStep::kStrayByte) {
      // A stray byte becomes U+FFFD, so the output stays valid UTF-8.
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
  std::istringstream stream(text);
  stream.imbue(std::locale::classic());
  double value = 0.0;
  // Only the leading number is parsed, in the classic locale. Text that is not a number, or that
  // is infinite or NaN, becomes null.
  if (!(stream >> value) || !std::isfinite(value)) return "null";
  const size_t end = text.find_first_of(" \t");
  // Keeps the text up to its first space or tab, so "-3.5 dB" becomes -3.5.
  return text.substr(0, end);
}
