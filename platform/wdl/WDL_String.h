#pragma once
// Growable NUL-terminated string. Get() never returns null (an empty string gives "").
// Length arguments of 0 mean "no limit"; formatted writes are cut at maxLength characters.

#include <cstdarg>

class WDL_String
{
public:
  WDL_String() = default;
  explicit WDL_String(const char* text) { Set(text); }
  WDL_String(const WDL_String& other) { Set(other.Get()); }
  WDL_String& operator=(const WDL_String& other);
  ~WDL_String();

  const char* Get() const { return mText ? mText : ""; }
  char* GetWritable() { return mText; }  // null while nothing was ever set
  int GetLength() const { return mLength; }

  // Each returns false when memory ran out or a format failed; the string is unchanged then.
  // The formatted writes may take their arguments from this string's own text.
  bool Set(const char* text, int maxLength = 0);
  bool Append(const char* text, int maxLength = 0);
  bool Insert(const char* text, int position, int maxLength = 0);
  void DeleteSub(int position, int count);
  void SetLen(int length);  // cuts to length characters, or pads with blanks
  bool SetFormatted(int maxLength, const char* format, ...) __attribute__((format(printf, 3, 4)));
  bool AppendFormatted(int maxLength, const char* format, ...) __attribute__((format(printf, 3, 4)));

private:
  bool Reserve(int length);
  static char* FormatV(int maxLength, const char* format, va_list args, int* length);

  char* mText = nullptr;
  int mLength = 0;
  int mCapacity = 0;  // bytes, including the terminator
};
