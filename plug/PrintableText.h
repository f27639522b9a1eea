#pragma once
// Names and paths as messages to a terminal show them: a control character in a file, preset or
// folder name must neither drive the terminal (colours, cursor moves, a changed title), reorder what
// it shows nor break a message into lines, and no name may read the same as another through a
// character that shows nothing. Used by the plug-in's own messages and by the host harness's;
// header-only so that the harness needs nothing else of the framework.

#include <cstddef>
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

// The code points Unicode marks Default_Ignorable_Code_Point (DerivedCoreProperties.txt): they show
// nothing of their own. Among them are the bidirectional marks, embeddings, overrides and isolates
// (Bidi_Control), the zero-width space, joiners and word joiner, the byte order mark, the soft
// hyphen, the fillers, the variation selectors and the tags.
inline bool IsDefaultIgnorable(unsigned codePoint)
{
  static const unsigned ranges[][2] = {
      {0x00AD, 0x00AD}, {0x034F, 0x034F}, {0x061C, 0x061C},   {0x115F, 0x1160},   {0x17B4, 0x17B5},   {0x180B, 0x180F},
      {0x200B, 0x200F}, {0x202A, 0x202E}, {0x2060, 0x206F},   {0x3164, 0x3164},   {0xFE00, 0xFE0F},   {0xFEFF, 0xFEFF},
      {0xFFA0, 0xFFA0}, {0xFFF0, 0xFFF8}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0000, 0xE0FFF},
  };
  for (const auto& range : ranges)
    if (codePoint >= range[0] && codePoint <= range[1]) return true;
  return false;
}

// Code points a message writes as escapes wherever they stand: the C0 controls, DEL and the C1
// controls (which drive a terminal), the line and paragraph separators (which break a line), and
// the default ignorable code points (which reorder what it shows, or show nothing). TextStepAt keeps
// a few of the last where they join or select what their neighbours show.
inline bool IsEscapedCodePoint(unsigned codePoint)
{
  return codePoint < 0x20 || (codePoint >= 0x7F && codePoint <= 0x9F) || codePoint == 0x2028 || codePoint == 0x2029 ||
         IsDefaultIgnorable(codePoint);
}

// The length of the character at text[at], ASCII or well-formed UTF-8, with its code point; 0 for
// a byte that is no part of well-formed UTF-8.
inline size_t CodePointAt(const std::string& text, size_t at, unsigned* codePoint)
{
  const unsigned char byte = static_cast<unsigned char>(text[at]);
  *codePoint = byte;
  return byte < 0x80 ? 1 : UTF8SequenceAt(text, at, codePoint);
}

// The length of the tag sequence at text[at]: one or more tag characters (U+E0020..U+E007E) ended
// by the cancel tag (U+E007F); 0 when there is none.
inline size_t TagSequenceLength(const std::string& text, size_t at)
{
  const size_t start = at;
  unsigned tag = 0;
  for (size_t length; at < text.size() && (length = CodePointAt(text, at, &tag)) != 0; at += length) {
    if (tag == 0xE007F) return at > start ? at + length - start : 0;
    if (tag < 0xE0020 || tag > 0xE007E) return 0;
  }
  return 0;
}

// The bytes from text[at] on that belong to the shown character before them, `base`: characters
// that show nothing themselves but change how their neighbours show, kept where they do so that
// emoji and the scripts that need them show as typed:
// - a variation selector right after a character outside ASCII, or after the keycap bases # * 0-9
//   (emoji and text presentation, the standardized and ideographic variants);
// - a Mongolian free variation selector or vowel separator right after a Mongolian character;
// - a zero-width joiner or non-joiner between two shown characters outside ASCII (emoji
//   sequences; Arabic, Persian and the Indic scripts);
// - a complete tag sequence after the black flag (the flags of regions).
// Anywhere else they are escaped, so that "ab" and "a", a joiner, "b" read differently.
inline size_t JoinedLength(const std::string& text, size_t at, unsigned base)
{
  const size_t start = at;
  bool selectable = true;  // whether the character just passed is the base itself
  unsigned next = 0;
  for (size_t length; at < text.size() && (length = CodePointAt(text, at, &next)) != 0;) {
    const bool variation = (next >= 0xFE00 && next <= 0xFE0F) || (next >= 0xE0100 && next <= 0xE01EF);
    const bool keycap = base == '#' || base == '*' || (base >= '0' && base <= '9');
    const bool mongolian = base >= 0x1800 && base <= 0x18AF && next >= 0x180B && next <= 0x180F;
    if (selectable && ((variation && (base >= 0x80 || keycap)) || mongolian)) {
      at += length;
      selectable = false;
      continue;
    }
    unsigned after = 0;
    const size_t afterLength = at + length < text.size() ? CodePointAt(text, at + length, &after) : 0;
    if ((next == 0x200C || next == 0x200D) && base >= 0x80 && afterLength != 0 && after >= 0x80 &&
        !IsEscapedCodePoint(after)) {
      at += length + afterLength;
      base = after;
      selectable = true;
      continue;
    }
    const size_t tags = base == 0x1F3F4 && selectable ? TagSequenceLength(text, at) : 0;
    if (tags == 0) break;
    at += tags;
    selectable = false;
  }
  return at - start;
}

// One step through a text: a character shown as it is (with the characters JoinedLength keeps with
// it), a character to escape, or a byte that is no part of well-formed UTF-8. The text writers of
// messages and of JSON both walk a text with it, so that both escape the same characters.
struct TextStep
{
  enum Kind { kShown, kEscaped, kStrayByte };
  Kind kind;
  size_t length;       // bytes of the text the step covers
  unsigned codePoint;  // the (first) character, or the stray byte's value
};

inline TextStep TextStepAt(const std::string& text, size_t at)
{
  unsigned codePoint = 0;
  const size_t length = CodePointAt(text, at, &codePoint);
  if (length == 0) return {TextStep::kStrayByte, 1, codePoint};
  if (IsEscapedCodePoint(codePoint)) return {TextStep::kEscaped, length, codePoint};
  return {TextStep::kShown, length + JoinedLength(text, at + length, codePoint), codePoint};
}

// The escape of one character or stray byte: "\n", "\r", "\t", "\xNN" for the other C0 controls,
// DEL and stray bytes, "\uNNNN" for the rest of the first 65536 code points and "\UNNNNNNNN" past
// them, so that no escape reads as another followed by a digit.
inline void AppendEscape(const TextStep& step, std::string* shown)
{
  const unsigned value = step.codePoint;
  char escape[16];
  if (value == '\n' || value == '\r' || value == '\t')
    *shown += value == '\n' ? "\\n" : value == '\r' ? "\\r" : "\\t";
  else if (value < 0x80 || step.kind == TextStep::kStrayByte)
    *shown += (std::snprintf(escape, sizeof(escape), "\\x%02x", value), escape);
  else if (value <= 0xFFFF)
    *shown += (std::snprintf(escape, sizeof(escape), "\\u%04x", value), escape);
  else
    *shown += (std::snprintf(escape, sizeof(escape), "\\U%08x", value), escape);
}

// The text with the characters above escaped (AppendEscape), and the backslash written "\\", so
// that no text prints the same as another. Everything else, other languages' letters included,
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
