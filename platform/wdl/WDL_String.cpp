/*
 * Keeps a heap text with its length and capacity, where capacity always leaves room for the
 * terminator. Set, Insert and the formatted writes size the buffer through Reserve before copying.
 * They copy or format into a separate buffer first, so the source may lie inside this string's own
 * text.
 */
#include "platform/wdl/WDL_String.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
// A maxLength of 0 or less means no limit; otherwise memchr reads at most maxLength bytes, so
// "hello" with 3 gives 3 and "hi" with 5 gives 2.
int BoundedLength(const char* text, int maxLength)
{
  if (!text) return 0;
  if (maxLength <= 0) return (int)std::strlen(text);
  const void* end = std::memchr(text, 0, (size_t)maxLength);
  return end ? (int)(static_cast<const char*>(end) - text) : maxLength;
}
}  // namespace

WDL_String::~WDL_String()
{
  std::free(mText);
}

WDL_String& WDL_String::operator=(const WDL_String& other)
{
  if (this != &other) Set(other.Get());
  return *this;
}

// Capacity starts at 32 and doubles, so length 40 needs 41 bytes and grows 32 to 64; past
// 0x3fffffff it takes exactly length + 1, so doubling cannot go past the int range.
bool WDL_String::Reserve(int length)
{
  if (length < 0) return false;
  if (length + 1 <= mCapacity) return true;
  int capacity = mCapacity < 32 ? 32 : mCapacity;
  while (capacity < length + 1) capacity = capacity > 0x3fffffff ? length + 1 : capacity * 2;
  char* grown = static_cast<char*>(std::realloc(mText, (size_t)capacity));
  if (!grown) return false;
  // A first allocation holds no text yet, so it is terminated here to keep the empty string valid.
  if (!mText) grown[0] = 0;
  mText = grown;
  mCapacity = capacity;
  return true;
}

bool WDL_String::Set(const char* text, int maxLength)
{
  const int length = BoundedLength(text, maxLength);
  // Text inside our own buffer is terminated there, so its length fits the current buffer and no
  // Reserve, which could move it, is needed.
  if (text && mText && text >= mText && text <= mText + mLength) {
    // Setting from our own text: shift in place.
    std::memmove(mText, text, (size_t)length);
    mText[length] = 0;
    mLength = length;
    return true;
  }
  if (!Reserve(length)) return false;
  if (length) std::memcpy(mText, text, (size_t)length);
  mText[length] = 0;
  mLength = length;
  return true;
}

bool WDL_String::Append(const char* text, int maxLength)
{
  return Insert(text, mLength, maxLength);
}

bool WDL_String::Insert(const char* text, int position, int maxLength)
{
  const int length = BoundedLength(text, maxLength);
  // An empty insert still reserves, so a string that was never set gets a terminated buffer and
  // the result reports whether it could.
  if (length == 0) return Reserve(mLength);
  if (position < 0) position = 0;
  if (position > mLength) position = mLength;
  // Copy first: the text may point into this string, which Reserve can move.
  char* copy = static_cast<char*>(std::malloc((size_t)length));
  if (!copy) return false;
  std::memcpy(copy, text, (size_t)length);
  // The sum is checked in 64 bits first, so an int overflow never reaches Reserve.
  const bool ok = (long long)mLength + length < 0x7fffffffLL && Reserve(mLength + length);
  if (ok) {
    // Moves the tail together with its terminator, hence the + 1.
    std::memmove(mText + position + length, mText + position, (size_t)(mLength - position + 1));
    std::memcpy(mText + position, copy, (size_t)length);
    mLength += length;
  }
  std::free(copy);
  return ok;
}

void WDL_String::DeleteSub(int position, int count)
{
  // A position outside the text or a non-positive count changes nothing; a count past the end is
  // cut to the remaining characters.
  if (!mText || position < 0 || position >= mLength || count <= 0) return;
  if (count > mLength - position) count = mLength - position;
  std::memmove(mText + position, mText + position + count, (size_t)(mLength - position - count + 1));
  mLength -= count;
}

void WDL_String::SetLen(int length)
{
  if (length < 0) length = 0;
  if (length > mLength) {
    if (!Reserve(length)) return;
    std::memset(mText + mLength, ' ', (size_t)(length - mLength));
  }
  // mText stays null only when length is 0 and nothing was ever allocated.
  if (mText) mText[length] = 0;
  mLength = length;
}

// Formats into a buffer of its own first, so the arguments may point into this string.
char* WDL_String::FormatV(int maxLength, const char* format, va_list args, int* length)
{
  va_list measure;
  va_copy(measure, args);
  // vsnprintf consumes a va_list, so the measuring pass uses a copy and args is still fresh for
  // the real write.
  const int needed = format ? std::vsnprintf(nullptr, 0, format, measure) : -1;
  va_end(measure);
  if (needed < 0) return nullptr;
  char* text = static_cast<char*>(std::malloc((size_t)needed + 1));
  if (!text) return nullptr;
  std::vsnprintf(text, (size_t)needed + 1, format, args);
  *length = maxLength > 0 && needed > maxLength ? maxLength : needed;
  return text;
}

bool WDL_String::SetFormatted(int maxLength, const char* format, ...)
{
  va_list args;
  va_start(args, format);
  int length = 0;
  char* text = FormatV(maxLength, format, args, &length);
  va_end(args);
  if (!text) return false;  // unchanged
  const bool ok = Set(text, length);
  std::free(text);
  return ok;
}

bool WDL_String::AppendFormatted(int maxLength, const char* format, ...)
{
  va_list args;
  va_start(args, format);
  int length = 0;
  char* text = FormatV(maxLength, format, args, &length);
  va_end(args);
  if (!text) return false;
  // A length of 0 would mean "no limit" to Insert, so an empty result only makes sure the buffer
  // exists.
  const bool ok = length == 0 ? Reserve(mLength) : Insert(text, mLength, length);
  std::free(text);
  return ok;
}
