// Display delegates: turn a parameter's real value into the text the host shows, and back.
#pragma once

#include <locale>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <type_traits>

// Each parameter or decorator owns its own delegate, copied through Clone. ValueToString and
// StringToValue return false when the value or text isn't one the delegate knows.
template <typename T>
class AAX_IDisplayDelegate
{
public:
  virtual ~AAX_IDisplayDelegate() {}
  // Returns a new heap object that the caller must delete; AAX_CParameter holds it in a
  // unique_ptr.
  virtual AAX_IDisplayDelegate* Clone() const = 0;
  virtual bool ValueToString(T value, std::string* text) const = 0;
  virtual bool StringToValue(const std::string& text, T* value) const = 0;
};

namespace aax_display {

// Reads a whole number text in the classic locale; only blanks may follow the number.
inline bool ParseNumber(const std::string& text, double* value, size_t* consumed)
{
  std::istringstream stream(text);
  // The classic locale makes "." the decimal point whatever the global locale is.
  stream.imbue(std::locale::classic());
  double number = 0.0;
  if (!(stream >> number)) return false;
  // tellg gives -1 once extraction reached the end of the text, and that case counts as the whole
  // text consumed. For example, "2.5 dB" gives 2.5 with consumed 3, while "2.5" gives consumed 3
  // through text.size().
  const std::streampos position = stream.tellg();
  *consumed = position < 0 ? text.size() : size_t(position);
  *value = number;
  return true;
}

inline std::string Trim(const std::string& text)
{
  // Only spaces and tabs are trimmed; an empty or all-blank text becomes empty.
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return std::string();
  const size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

}  // namespace aax_display

// One text for false and one for true.
template <typename T>
class AAX_CBinaryDisplayDelegate : public AAX_IDisplayDelegate<T>
{
public:
  AAX_CBinaryDisplayDelegate(const char* falseText, const char* trueText) : mFalseText(falseText), mTrueText(trueText)
  {}

  AAX_CBinaryDisplayDelegate* Clone() const override { return new AAX_CBinaryDisplayDelegate(*this); }

  bool ValueToString(T value, std::string* text) const override
  {
    *text = bool(value) ? mTrueText : mFalseText;
    return true;
  }

  bool StringToValue(const std::string& text, T* value) const override
  {
    const std::string trimmed = aax_display::Trim(text);
    // Matching is exact and case-sensitive after trimming.
    if (trimmed == mTrueText) {
      *value = T(true);
      return true;
    }
    if (trimmed == mFalseText) {
      *value = T(false);
      return true;
    }
    return false;
  }

private:
  std::string mFalseText, mTrueText;
};

// A text for each listed value; values without a text display as their number.
template <typename T>
class AAX_CStringDisplayDelegate : public AAX_IDisplayDelegate<T>
{
public:
  explicit AAX_CStringDisplayDelegate(const std::map<T, std::string>& texts) : mTexts(texts) {}

  AAX_CStringDisplayDelegate* Clone() const override { return new AAX_CStringDisplayDelegate(*this); }

  bool ValueToString(T value, std::string* text) const override
  {
    const auto found = mTexts.find(value);
    if (found == mTexts.end()) {
      *text = std::to_string(value);
      return false;
    }
    *text = found->second;
    return true;
  }

  bool StringToValue(const std::string& text, T* value) const override
  {
    const std::string trimmed = aax_display::Trim(text);
    // Searches linearly over the texts. If two values share a text, the smallest key wins because
    // the map is ordered.
    for (const auto& entry : mTexts) {
      if (entry.second == trimmed) {
        *value = entry.first;
        return true;
      }
    }
    return false;
  }

private:
  std::map<T, std::string> mTexts;
};

// The number with Precision decimals, followed by SpaceAfter blanks.
template <typename T, unsigned Precision = 2, unsigned SpaceAfter = 0>
class AAX_CNumberDisplayDelegate : public AAX_IDisplayDelegate<T>
{
public:
  AAX_CNumberDisplayDelegate* Clone() const override { return new AAX_CNumberDisplayDelegate(*this); }

  bool ValueToString(T value, std::string* text) const override
  {
    std::ostringstream stream;
    stream.imbue(std::locale::classic());
    stream.setf(std::ios::fixed);
    // Integral types print with no decimals. A double 3.14159 with Precision 2 gives "3.14", and
    // with SpaceAfter 1 it gives "3.14 ".
    stream.precision(std::is_integral<T>::value ? 0 : int(Precision));
    stream << value;
    *text = stream.str() + std::string(SpaceAfter, ' ');
    return true;
  }

  bool StringToValue(const std::string& text, T* value) const override
  {
    double number = 0.0;
    size_t consumed = 0;
    if (!aax_display::ParseNumber(text, &number, &consumed)) return false;
    // Only blanks may follow the number, so " 4.2 " parses while "4.2dB" is refused. For integral
    // T the value is truncated: "7.9" gives 7.
    if (!aax_display::Trim(text.substr(consumed)).empty()) return false;
    *value = T(number);
    return true;
  }
};

// Appends a blank and a unit text to what the wrapped delegate shows; accepts the number with or
// without the unit.
template <typename T>
class AAX_CUnitDisplayDelegateDecorator : public AAX_IDisplayDelegate<T>
{
public:
  AAX_CUnitDisplayDelegateDecorator(const AAX_IDisplayDelegate<T>& inner, const char* unit)
      : mInner(inner.Clone()), mUnit(unit ? unit : "")
  {}
  // The copy constructor clones the inner delegate so that each copy owns a separate one, which
  // Clone relies on.
  AAX_CUnitDisplayDelegateDecorator(const AAX_CUnitDisplayDelegateDecorator& other)
      : AAX_IDisplayDelegate<T>(), mInner(other.mInner->Clone()), mUnit(other.mUnit)
  {}
  AAX_CUnitDisplayDelegateDecorator& operator=(const AAX_CUnitDisplayDelegateDecorator&) = delete;

  AAX_CUnitDisplayDelegateDecorator* Clone() const override { return new AAX_CUnitDisplayDelegateDecorator(*this); }

  bool ValueToString(T value, std::string* text) const override
  {
    const bool known = mInner->ValueToString(value, text);
    // The inner result passes through, so an unlisted value still reports false after the unit is
    // added. The value 3 in a two-decimal number delegate with unit "dB" gives "3.00 dB".
    if (!mUnit.empty()) *text += " " + mUnit;
    return known;
  }

  bool StringToValue(const std::string& text, T* value) const override
  {
    std::string trimmed = aax_display::Trim(text);
    // The unit is cut from the end only when present, and the rest goes to the inner delegate. "-6
    // dB" leaves "-6 ", which the number delegate accepts because only blanks follow the number.
    if (!mUnit.empty() && trimmed.size() >= mUnit.size() &&
        trimmed.compare(trimmed.size() - mUnit.size(), mUnit.size(), mUnit) == 0)
      trimmed.erase(trimmed.size() - mUnit.size());
    return mInner->StringToValue(trimmed, value);
  }

private:
  std::unique_ptr<AAX_IDisplayDelegate<T>> mInner;
  std::string mUnit;
};
