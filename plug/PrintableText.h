#pragma once
// Names and paths as messages to a terminal show them: a control character in a file, preset or
// folder name must neither drive the terminal (colours, cursor moves, a changed title), reorder what
// it shows nor break a message into lines, and no name may read the same as another. Used by the
// plug-in's own messages and by the host harness's; header-only so that the harness needs nothing
// else of the framework.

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

// Code points a message writes as escapes: the C0 controls, DEL and the C1 controls (which drive a
// terminal), the bidirectional embeddings, overrides and isolates (which reorder what it shows), and
// the line and paragraph separators (which break a line).
inline bool IsEscapedCodePoint(unsigned codePoint)
{
  return codePoint < 0x20 || (codePoint >= 0x7F && codePoint <= 0x9F) || codePoint == 0x2028 || codePoint == 0x2029 ||
         (codePoint >= 0x202A && codePoint <= 0x202E) || (codePoint >= 0x2066 && codePoint <= 0x2069);
}

// One step through a text: a character shown as it is, a character to escape, or a byte that is no
// part of well-formed UTF-8. The text writers of messages and of JSON both walk a text with it, so
// that both escape the same characters.
struct TextStep
{
  enum Kind { kShown, kEscaped, kStrayByte };
  Kind kind;
  size_t length;       // bytes of the text the step covers
  unsigned codePoint;  // the character, or the stray byte's value
};

inline TextStep TextStepAt(const std::string& text, size_t at)
{
  const unsigned char byte = static_cast<unsigned char>(text[at]);
  unsigned codePoint = byte;
  const size_t length = byte < 0x80 ? 1 : UTF8SequenceAt(text, at, &codePoint);
  if (length == 0) return {TextStep::kStrayByte, 1, byte};
  return {IsEscapedCodePoint(codePoint) ? TextStep::kEscaped : TextStep::kShown, length, codePoint};
}

// The escape of one character or stray byte: "\n", "\r", "\t", "\xNN" for the other C0 controls,
// DEL and stray bytes, "\uNNNN" for the rest.
inline void AppendEscape(const TextStep& step, std::string* shown)
{
  const unsigned value = step.codePoint;
  char escape[16];
  if (value == '\n' || value == '\r' || value == '\t')
    *shown += value == '\n' ? "\\n" : value == '\r' ? "\\r" : "\\t";
  else if (value < 0x80 || step.kind == TextStep::kStrayByte)
    *shown += (std::snprintf(escape, sizeof(escape), "\\x%02x", value), escape);
  else
    *shown += (std::snprintf(escape, sizeof(escape), "\\u%04x", value), escape);
}

// The text with the characters above escaped (AppendEscape), and the backslash written "\\", so
// that no text reads the same as another. Everything else, other languages' letters included,
// stays. A message is escaped once, where it is written.
inline std::string PrintableText(const std::string& text)
{
  std::string shown;
  shown.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    const TextStep step = TextStepAt(text, at);
    if (step.kind != TextStep::kShown)
      AppendEscape(step, &shown);
    else if (step.codePoint == '\\')
      shown += "\\\\";
    else
      shown.append(text, at, step.length);
    at += step.length;
  }
  return shown;
}
