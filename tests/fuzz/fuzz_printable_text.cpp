// Arbitrary bytes as a name and a text (split at the first NUL byte), through the escape rule of
// messages and the JSON writer. A printed text is well-formed UTF-8 that leaves raw no control, no
// bidirectional control and no character that shows nothing, but for the joiners, selectors and tags
// the rule keeps next to what they join or select; it decodes back to the input, so that no two
// inputs print alike; and a JSON document holding both parses with a JSON library, giving back the
// texts.

#include <iconv.h>

#include <nlohmann/json.hpp>

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "host/output/JSONWriter.h"
#include "plug/PrintableText.h"
#include "tests/support/UnicodeProperties.h"

namespace {
std::vector<bool> gIgnorable, gBidiControl;
iconv_t gDecoder;

void Require(bool holds)
{
  if (!holds) std::abort();
}

// The code points of a text as glibc's decoder reads it; false when it is no well-formed UTF-8.
bool CodePointsOf(const std::string& text, std::vector<unsigned>* codePoints)
{
  iconv(gDecoder, nullptr, nullptr, nullptr, nullptr);
  std::string in = text;
  std::vector<unsigned char> out(4 * text.size() + 4);
  char* inAt = in.data();
  char* outAt = reinterpret_cast<char*>(out.data());
  size_t inLeft = in.size(), outLeft = out.size();
  if (iconv(gDecoder, &inAt, &inLeft, &outAt, &outLeft) == static_cast<size_t>(-1)) return false;
  codePoints->clear();
  for (size_t at = 0; at + 4 <= out.size() - outLeft; at += 4)
    codePoints->push_back(out[at] | out[at + 1] << 8 | out[at + 2] << 16 | unsigned(out[at + 3]) << 24);
  return true;
}

bool IsTag(unsigned c)
{
  return c >= 0xE0020 && c <= 0xE007F;
}

// Whether the raw code point at `at` of a printed text is one the rule may leave raw there.
bool MayStandRaw(const std::vector<unsigned>& text, size_t at)
{
  const unsigned c = text[at];
  if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029 || gBidiControl[c]) return false;
  if (!gIgnorable[c]) return true;
  const unsigned before = at > 0 ? text[at - 1] : 0;
  const unsigned after = at + 1 < text.size() ? text[at + 1] : 0;
  if (c == 0x200C || c == 0x200D) return before >= 0x80 && after >= 0x80 && !gIgnorable[after];
  if ((c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF))
    return at > 0 && !gIgnorable[before] &&
           (before >= 0x80 || std::string("#*0123456789").find(char(before)) != std::string::npos);
  if (c >= 0x180B && c <= 0x180F) return before >= 0x1800 && before <= 0x18AF;
  if (!IsTag(c)) return false;
  // A tag: in a run of tags after the black flag, ended by the cancel tag and by nothing before it.
  size_t first = at, last = at;
  while (first > 0 && IsTag(text[first - 1])) --first;
  while (last + 1 < text.size() && IsTag(text[last + 1])) ++last;
  if (first == 0 || text[first - 1] != 0x1F3F4 || last == first || text[last] != 0xE007F) return false;
  for (size_t k = first; k < last; ++k)
    if (text[k] == 0xE007F) return false;
  return true;
}

unsigned HexValue(const std::string& text, size_t at, size_t digits)
{
  Require(at + digits <= text.size());
  unsigned value = 0;
  for (size_t k = 0; k < digits; ++k) {
    const char c = text[at + k];
    Require(std::isxdigit(static_cast<unsigned char>(c)));
    value = value * 16 + (c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
  }
  return value;
}

// The text a printed form stands for: its escapes read back.
std::string Unescaped(const std::string& shown)
{
  std::string text;
  for (size_t at = 0; at < shown.size();) {
    if (shown[at] != '\\') {
      text += shown[at++];
      continue;
    }
    Require(at + 1 < shown.size());
    const char kind = shown[at + 1];
    at += 2;
    if (kind == '\\' || kind == 'n' || kind == 'r' || kind == 't') {
      text += kind == '\\' ? '\\' : kind == 'n' ? '\n' : kind == 'r' ? '\r' : '\t';
    } else if (kind == 'x') {
      text += static_cast<char>(HexValue(shown, at, 2));
      at += 2;
    } else {
      Require(kind == 'u' || kind == 'U');
      const size_t digits = kind == 'u' ? 4 : 8;
      text += UTF8Of(HexValue(shown, at, digits));
      at += digits;
    }
  }
  return text;
}

void CheckPrinted(const std::string& text)
{
  const std::string shown = PrintableText(text);
  std::vector<unsigned> codePoints;
  Require(CodePointsOf(shown, &codePoints));
  for (size_t at = 0; at < codePoints.size(); ++at) Require(MayStandRaw(codePoints, at));
  Require(Unescaped(shown) == text);
}

// The JSON library reads back each text that is well-formed UTF-8 as it was, and the number as
// the text's first word.
void CheckJSON(const std::string& name, const std::string& text)
{
  std::ostringstream out;
  JSONWriter json(out);
  json.BeginObject();
  json.StringMember("name", name);
  json.StringMember("text", text);
  json.NumberMember("number", text);
  json.BeginObject("keys");
  json.BeginObject(name);
  json.EndObject();
  json.EndObject();
  json.EndObject();
  const nlohmann::json parsed = nlohmann::json::parse(out.str(), nullptr, false);
  Require(parsed.is_object() && parsed.size() == 4);
  std::vector<unsigned> codePoints;
  if (CodePointsOf(name, &codePoints)) {
    Require(parsed.at("name").get<std::string>() == name);
    Require(parsed.at("keys").begin().key() == name);
  }
  if (CodePointsOf(text, &codePoints)) Require(parsed.at("text").get<std::string>() == text);
  const nlohmann::json& number = parsed.at("number");
  Require(number.is_null() || number.is_number());
  if (number.is_number()) {
    const char* blanks = " \t\n\r\f\v";
    const size_t start = text.find_first_not_of(blanks);
    Require(JSONWriter::NumberFromDisplayText(text) == text.substr(start, text.find_first_of(blanks, start) - start));
  }
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  gIgnorable = ReadUnicodeProperty("DerivedCoreProperties.txt", "Default_Ignorable_Code_Point");
  gBidiControl = ReadUnicodeProperty("PropList.txt", "Bidi_Control");
  gDecoder = iconv_open("UTF-32LE", "UTF-8");
  Require(!gIgnorable.empty() && !gBidiControl.empty() && gDecoder != reinterpret_cast<iconv_t>(-1));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t split = input.find('\0');
  const std::string name = input.substr(0, split);
  const std::string text = split == std::string::npos ? std::string() : input.substr(split + 1);
  CheckPrinted(name);
  CheckPrinted(text);
  Require(PrintableText(name) != PrintableText(text) || name == text);
  CheckJSON(name, text);
  return 0;
}
