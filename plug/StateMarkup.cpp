#include "plug/StateMarkup.h"

#include <cstring>

namespace {
using Limits = StateMarkupLimits;

bool IsSpace(char c)
{
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}
bool IsAsciiLetter(char c)
{
  return (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
}
bool IsDigit(char c)
{
  return c >= '0' && c <= '9';
}
// Name characters as the parser reads them: every byte from 127 up counts as a letter.
bool IsNameStart(char c)
{
  return IsAsciiLetter(c) || c == '_' || (unsigned char)c >= 127;
}
bool IsNameChar(char c)
{
  return IsNameStart(c) || IsDigit(c) || c == '-' || c == '.' || c == ':';
}
// The characters of a processing instruction's values ("1.0", "UTF-8").
bool IsWordChar(char c)
{
  return IsAsciiLetter(c) || IsDigit(c) || c == '.' || c == '-' || c == '_';
}

bool StartsWith(const char* p, const char* prefix)
{
  return std::strncmp(p, prefix, std::strlen(prefix)) == 0;
}

const char* SkipSpace(const char* p)
{
  while (IsSpace(*p)) ++p;
  return p;
}

// True when every lead byte is followed by as many continuation bytes as it announces. The parser
// takes a lead byte and its announced followers as one character, whatever they are, so a cut
// character would swallow the quote or bracket after it.
bool IsUTF8(const char* p)
{
  while (*p) {
    const unsigned char c = (unsigned char)*p++;
    const int followers = c < 0x80 ? 0 : c < 0xC0 ? -1 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : c < 0xF8 ? 3 : -1;
    if (followers < 0) return false;
    for (int i = 0; i < followers; ++i, ++p)
      if (((unsigned char)*p & 0xC0) != 0x80) return false;
  }
  return true;
}

// Position after the name starting at p, or null when none starts there.
const char* ReadName(const char* p)
{
  if (!IsNameStart(*p)) return nullptr;
  while (IsNameChar(*p)) ++p;
  return p;
}

// Reads the attributes of a tag, each after white space; plainWords limits values to word
// characters (processing instructions). Returns the position after the last one, or null.
const char* ReadAttributes(const char* p, bool plainWords)
{
  for (int count = 0;; ++count) {
    const char* start = SkipSpace(p);
    const char* name = ReadName(start);
    if (!name) return start;
    if (start == p || count == Limits::kMaxAttributes) return nullptr;
    p = SkipSpace(name);
    if (*p != '=') return nullptr;
    p = SkipSpace(p + 1);
    const char quote = *p;
    if (quote != '"' && quote != '\'') return nullptr;
    const char* close = p + 1;
    if (plainWords)
      while (IsWordChar(*close)) ++close;
    else
      close = std::strchr(close, quote);
    if (!close || *close != quote) return nullptr;
    p = close + 1;
  }
}

// Position after a "<?name attributes ?>" at p, or null.
const char* ReadInstruction(const char* p)
{
  const char* q = ReadName(p + 2);
  q = q ? ReadAttributes(q, true) : nullptr;
  q = q ? SkipSpace(q) : nullptr;
  return q && q[0] == '?' && q[1] == '>' ? q + 2 : nullptr;
}

// Position after the "-->" or "]]>" that ends the section opened at p, or null.
const char* SkipSection(const char* p, const char* opening, const char* closing)
{
  const char* end = std::strstr(p + std::strlen(opening), closing);
  return end ? end + std::strlen(closing) : nullptr;
}

struct OpenElements
{
  const char* mName[Limits::kMaxDepth];
  std::size_t mLength[Limits::kMaxDepth];
  int mDepth = 0;
  int mDeepest = 0;

  // Counts an element at the next level; an element with content stays open for its end tag.
  bool Enter(const char* name, std::size_t length, bool hasContent)
  {
    if (mDepth == Limits::kMaxDepth) return false;
    if (mDepth + 1 > mDeepest) mDeepest = mDepth + 1;
    if (!hasContent) return true;
    mName[mDepth] = name;
    mLength[mDepth++] = length;
    return true;
  }

  // Closes the innermost element when the name is its own.
  bool Pop(const char* name, std::size_t length)
  {
    if (mDepth == 0 || mLength[mDepth - 1] != length || std::memcmp(mName[mDepth - 1], name, length) != 0) return false;
    --mDepth;
    return true;
  }
};

// Position after the start tag or empty-element tag at p, or null; an opened element is pushed.
const char* ReadStartTag(const char* p, OpenElements* open)
{
  const char* name = p + 1;
  const char* nameEnd = ReadName(name);
  const char* q = nameEnd ? ReadAttributes(nameEnd, false) : nullptr;
  if (!q) return nullptr;
  q = SkipSpace(q);
  const bool empty = q[0] == '/' && q[1] == '>';
  if (!empty && q[0] != '>') return nullptr;
  if (!open->Enter(name, (std::size_t)(nameEnd - name), !empty)) return nullptr;
  return empty ? q + 2 : q + 1;
}

// Position after the end tag at p, or null when it does not close the innermost element.
const char* ReadEndTag(const char* p, OpenElements* open)
{
  const char* name = p + 2;
  const char* q = ReadName(name);
  if (!q || !open->Pop(name, (std::size_t)(q - name))) return nullptr;
  q = SkipSpace(q);
  return *q == '>' ? q + 1 : nullptr;
}

// Position after the markup at p (a '<'), or null when it is refused.
const char* ReadMarkup(const char* p, OpenElements* open)
{
  if (StartsWith(p, "<!--")) return SkipSection(p, "<!--", "-->");
  if (StartsWith(p, "<![CDATA[")) return open->mDepth > 0 ? SkipSection(p, "<![CDATA[", "]]>") : nullptr;
  if (p[1] == '?') return ReadInstruction(p);
  if (p[1] == '/') return ReadEndTag(p, open);
  return ReadStartTag(p, open);
}
}  // namespace

bool StateMarkupAcceptable(const char* text, int* deepest)
{
  if (deepest) *deepest = 0;
  if (!text || strnlen(text, Limits::kMaxBytes + 1) > Limits::kMaxBytes || !IsUTF8(text)) return false;
  OpenElements open;
  bool hasElement = false;
  const char* p = StartsWith(text, "\xEF\xBB\xBF") ? text + 3 : text;
  while (p) {
    if (open.mDepth == 0) {
      // Outside the root only white space and markup.
      p = SkipSpace(p);
      if (!*p) break;
      if (*p != '<') return false;
    } else {
      p = std::strchr(p, '<');
      if (!p) return false;  // an element left open
    }
    const bool atStartTag = p[1] != '/' && p[1] != '?' && p[1] != '!';
    p = ReadMarkup(p, &open);
    hasElement = hasElement || atStartTag;
  }
  if (!p || !hasElement) return false;
  if (deepest) *deepest = open.mDeepest;
  return true;
}
