#include "host/JSONWriter.h"

#include <cmath>
#include <cstdio>
#include <sstream>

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

std::string JSONWriter::String(const std::string& text)
{
  std::string quoted = "\"";
  char escaped[8];
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // Control characters as escapes: C0, DEL, and the C1 controls (U+0080 to U+009F in UTF-8).
    const bool c1 = c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9F &&
                    static_cast<unsigned char>(text[i + 1]) >= 0x80;
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += char(c);
    } else if (c < 0x20 || c == 0x7F || c1) {
      std::snprintf(escaped, sizeof(escaped), "\\u%04x", c1 ? unsigned(static_cast<unsigned char>(text[++i])) : c);
      quoted += escaped;
    } else {
      quoted += char(c);
    }
  }
  return quoted + "\"";
}

std::string JSONWriter::NumberFromDisplayText(const std::string& text)
{
  std::istringstream stream(text);
  stream.imbue(std::locale::classic());
  double value = 0.0;
  if (!(stream >> value) || !std::isfinite(value)) return "null";
  const size_t end = text.find_first_of(" \t");
  return text.substr(0, end);
}
