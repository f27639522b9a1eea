#include "plug/PlugText.h"

#include <locale.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <system_error>

int FormatFixedC(double value, int decimals, char* text, std::size_t textSize)
{
  if (!text || textSize == 0) return -1;
  if (decimals < 0) decimals = 0;
  if (decimals > 17) decimals = 17;
  // 309 integral digits, a sign, a point and the decimals at most.
  char buffer[352];
  int length;
  if (std::isnan(value)) {
    std::strcpy(buffer, "nan");
    length = 3;
  } else {
    const std::to_chars_result r =
        std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed, decimals);
    length = r.ec == std::errc() ? (int)(r.ptr - buffer) : 0;
  }
  const std::size_t copied = (std::size_t)length < textSize ? (std::size_t)length : textSize - 1;
  std::memcpy(text, buffer, copied);
  text[copied] = 0;
  return length;
}

bool ParseFiniteDoubleC(const char* text, double* value)
{
  if (!text || !value) return false;
  // The conversion "%lf" makes, in a C locale of our own: decimal and hexadecimal forms,
  // the longest valid prefix, underflow to zero or a subnormal value.
  static const locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", (locale_t)0);
  if (!cLocale) return false;
  char* end = nullptr;
  const double parsed = strtod_l(text, &end, cLocale);
  if (end == text || !std::isfinite(parsed)) return false;
  *value = parsed;
  return true;
}

void CopyBounded(char* dst, const char* src, std::size_t size)
{
  if (!dst || size == 0) return;
  std::size_t length = 0;
  if (src) {
    while (length + 1 < size && src[length]) ++length;
    // A cut inside a UTF-8 character drops the whole character: a lone lead byte would make
    // any document that carries the text unreadable.
    std::size_t start = length;
    for (int back = 0; back < 3 && start > 0 && ((unsigned char)src[start] & 0xC0) == 0x80; ++back) --start;
    length = start;
  }
  if (length) std::memmove(dst, src, length);
  dst[length] = 0;
}
