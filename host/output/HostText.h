// Text the user gave, as the harness's messages quote it.
#pragma once

#include <cstddef>
#include <string>

#include "plug/PrintableText.h"

// The text in double quotes; text longer than 60 bytes is cut at a character boundary and its length
// given, so a message stays readable whatever was typed. It is not escaped: a message is escaped
// whole, once, where it is written (PrintableText), so that no escape is escaped again.
inline std::string Quoted(const std::string& text)
{
  constexpr size_t kShown = 60;
  if (text.size() <= kShown) return "\"" + text + "\"";
  size_t cut = kShown;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;  // not inside a character
  return "\"" + text.substr(0, cut) + "...\" (" + std::to_string(text.size()) + " bytes)";
}
