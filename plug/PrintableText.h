#pragma once
// Names and paths as messages to a terminal show them: a control character in a file, preset or
// folder name must neither drive the terminal (colours, cursor moves, a changed title) nor break a
// message into lines. Used by the plug-in's own messages and by the host harness's; header-only so
// that the harness needs nothing else of the framework.

#include <cstdio>
#include <string>

// The length of the well-formed UTF-8 sequence of two to four bytes at text[at], with the code
// point it encodes; 0 for anything else (a stray or cut-off byte, an overlong form, a surrogate, a
// value past U+10FFFF).
inline size_t UTF8SequenceAt(const std::string& text, size_t at, unsigned* codePoint)
{
  const unsigned char lead = static_cast<unsigned char>(text[at]);
  const size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                        : lead >= 0xE0 && lead <= 0xEF ? 3
                        : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                       : 0;
  if (length == 0 || at + length > text.size()) return 0;
  unsigned value = lead & (0x7Fu >> length);
  for (size_t k = 1; k < length; ++k) {
    const unsigned char next = static_cast<unsigned char>(text[at + k]);
    if ((next & 0xC0) != 0x80) return 0;
    value = (value << 6) | (next & 0x3Fu);
  }
  const unsigned lowest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < lowest[length] || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF) return 0;
  *codePoint = value;
  return length;
}

// The text with control characters written as escapes: "\n", "\r", "\t", "\xNN" for the other C0
// controls and DEL, "\u00NN" for the C1 controls (U+0080 to U+009F), and "\xNN" for each byte that
// is not part of well-formed UTF-8. Everything else, other languages' letters included, stays.
inline std::string PrintableText(const std::string& text)
{
  std::string shown;
  shown.reserve(text.size());
  char escape[8];
  for (size_t at = 0; at < text.size();) {
    const unsigned char byte = static_cast<unsigned char>(text[at]);
    unsigned codePoint = byte;
    const size_t length = byte < 0x80 ? 1 : UTF8SequenceAt(text, at, &codePoint);
    if (byte == '\n' || byte == '\r' || byte == '\t')
      shown += byte == '\n' ? "\\n" : byte == '\r' ? "\\r" : "\\t";
    else if (length == 0 || byte < 0x20 || byte == 0x7F)
      shown += (std::snprintf(escape, sizeof(escape), "\\x%02x", byte), escape);
    else if (codePoint >= 0x80 && codePoint <= 0x9F)
      shown += (std::snprintf(escape, sizeof(escape), "\\u%04x", codePoint), escape);
    else
      shown.append(text, at, length);
    at += length > 0 ? length : 1;
  }
  return shown;
}
