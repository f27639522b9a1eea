/*
 * UTF-8 text is counted and cut by character, taking bytes of the form 10xxxxxx as continuations.
 * ShortenMiddle uses these counts to keep a head and a tail around an ellipsis.
 */
#include "graphics/controls/ShortenMiddle.h"

namespace {

constexpr int kMinimumBudget = 7;
constexpr const char* kEllipsis = " ... ";

bool IsContinuationByte(char c)
{
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

}  // namespace

int Utf8Length(const char* text)
{
  int length = 0;
  if (!text) return 0;
  for (const char* p = text; *p; ++p)
    if (!IsContinuationByte(*p) || p == text) ++length;
  return length;
}

int Utf8Offset(const char* text, int index)
{
  if (!text) return 0;
  int offset = 0;
  for (int seen = 0; text[offset]; ++offset) {
    if (offset > 0 && IsContinuationByte(text[offset])) continue;
    if (seen == index) return offset;
    ++seen;
  }
  return offset;
}

WDL_String Utf8Head(const char* text, int maxChars)
{
  WDL_String head;
  const int bytes = Utf8Offset(text, maxChars < 0 ? 0 : maxChars);
  if (bytes > 0) head.Set(text, bytes);  // a length of 0 would mean no bound
  return head;
}

WDL_String ShortenMiddle(const WDL_String* text, int budget)
{
  WDL_String shown(text ? text->Get() : "");
  const int length = Utf8Length(shown.Get());
  if (budget < kMinimumBudget || length == 0 || length < budget) return shown;

  // Head, the five characters of the ellipsis and tail make budget characters.
  const int half = budget / 2;
  // For example, budget 20 gives half 10, a head of 8 characters, the 5 of the ellipsis and a tail
  // of 7, which is 20; budget 7 keeps one character at each end.
  const int tailChars = budget - half - 3;
  const char* all = shown.Get();
  WDL_String shortened = Utf8Head(all, half - 2);
  shortened.Append(kEllipsis);
  shortened.Append(all + Utf8Offset(all, length - tailChars));
  return shortened;
}
