#pragma once
// Filters what can be typed into a text entry: the characters allowed, the longest text and the
// largest whole-number value. An edit whose result breaks a rule is refused as a whole.

#include <string>

typedef struct _GtkWidget GtkWidget;

class IGraphicsGtkTextFormatter
{
public:
  // Characters a parameter's entry accepts: numbers with a 'k' for thousands, or whole numbers.
  static constexpr const char* kDoubleCharacters = "0123456789.-+kK";
  static constexpr const char* kIntegerCharacters = "0123456789-+";

  // Null or "" allows every character.
  void SetAcceptableCharacters(const char* characters) { mCharacters = characters ? characters : ""; }
  void SetMaximumLength(int length) { mMaxLength = length; }  // 0: no limit
  void SetMaximumValue(int value) { mMaxValue = value; }      // 0: no limit

  // True when text (UTF-8), the entry's text after an edit, passes every rule.
  bool IsPartialStringValid(const char* text) const;

  // Applies the rules to every edit of a GtkEntry; the formatter must outlive the entry's edits.
  void Attach(GtkWidget* entry);

private:
  std::string mCharacters;
  int mMaxLength = 0;
  int mMaxValue = 0;
};
