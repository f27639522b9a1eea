#pragma once
// Binary properties of code points as Unicode's own data files list them (the unicode-data package's
// /usr/share/unicode/), so that tests check the escape rule against Unicode rather than a copy of it.

#include <cstdio>
#include <string>
#include <vector>

// Every code point the file lists with the property: lines "0000..001F ; Name # comment" or
// "00AD ; Name # comment". Empty when the file cannot be read.
inline std::vector<bool> ReadUnicodeProperty(const std::string& file, const std::string& property)
{
  std::vector<bool> listed;
  FILE* in = std::fopen(("/usr/share/unicode/" + file).c_str(), "r");
  if (!in) return listed;
  listed.assign(0x110000, false);
  char line[512], name[128];
  unsigned first = 0, last = 0;
  while (std::fgets(line, sizeof(line), in)) {
    int matched = std::sscanf(line, "%x..%x ; %127[A-Za-z_]", &first, &last, name);
    if (matched != 3 && std::sscanf(line, "%x ; %127[A-Za-z_]", &first, name) == 2) {
      last = first;
      matched = 3;
    }
    if (matched != 3 || property != name || last >= listed.size()) continue;
    for (unsigned codePoint = first; codePoint <= last; ++codePoint) listed[codePoint] = true;
  }
  std::fclose(in);
  return listed;
}

// The UTF-8 form of a code point.
inline std::string UTF8Of(unsigned codePoint)
{
  std::string text;
  if (codePoint < 0x80) return text += static_cast<char>(codePoint), text;
  const int length = codePoint < 0x800 ? 2 : codePoint < 0x10000 ? 3 : 4;
  const unsigned char lead[] = {0, 0, 0xC0, 0xE0, 0xF0};
  text += static_cast<char>(lead[length] | (codePoint >> (6 * (length - 1))));
  for (int k = length - 2; k >= 0; --k) text += static_cast<char>(0x80 | ((codePoint >> (6 * k)) & 0x3F));
  return text;
}
