// A host parameter of value type T (bool, int32_t or double) with its taper and display delegates.
#pragma once

#include <atomic>
#include <cmath>
#include <memory>
#include <string>
#include <type_traits>

#include "platform/aax/AAX_IDisplayDelegate.h"
#include "platform/aax/AAX_IParameter.h"
#include "platform/aax/AAX_ITaperDelegate.h"

// Stores the real value of type T atomically. The host sees it only in normalized form, converted
// through the taper delegate, or as text through the display delegate.
template <typename T>
class AAX_CParameter : public AAX_IParameter
{
  static_assert(std::is_same<T, bool>::value || std::is_same<T, int32_t>::value || std::is_same<T, int>::value ||
                    std::is_same<T, double>::value,
                "host parameters hold bool, int32_t or double");

public:
  // The delegates are copied (Clone), so temporaries may be passed.
  AAX_CParameter(AAX_CParamID id, const char* name, T defaultValue, const AAX_ITaperDelegate<T>& taper,
                 const AAX_IDisplayDelegate<T>& display, bool automatable)
      : mID(id ? id : ""), mName(name ? name : ""), mTaper(taper.Clone()), mDisplay(display.Clone()),
        mAutomatable(automatable), mDefault(mTaper->ConstrainRealValue(defaultValue)), mValue(mDefault)
  {}

  AAX_CParamID Identifier() const override { return mID.c_str(); }
  const std::string& Name() const override { return mName; }
  bool Automatable() const override { return mAutomatable; }

  void SetNumberOfSteps(uint32_t steps) override { mSteps = steps; }
  uint32_t GetNumberOfSteps() const override { return mSteps; }
  void SetType(AAX_EParameterType type) override { mType = type; }
  AAX_EParameterType GetType() const override { return mType; }

  void UpdateNormalizedValue(double normalizedValue) override
  {
    // NaN leaves the value unchanged. Other inputs are clamped into 0..1 before the taper maps
    // them, so -0.5 stores the taper's real value at 0.
    if (std::isnan(normalizedValue)) return;
    const double clamped = normalizedValue < 0.0 ? 0.0 : (normalizedValue > 1.0 ? 1.0 : normalizedValue);
    mValue.store(mTaper->NormalizedToReal(clamped), std::memory_order_relaxed);
  }

  // Recomputed from the stored real value on each call, so any rounding of int or bool values by
  // the taper shows up here.
  double GetNormalizedValue() const override { return mTaper->RealToNormalized(GetValue()); }
  double GetNormalizedDefaultValue() const override { return mTaper->RealToNormalized(mDefault); }

  T GetValue() const { return mValue.load(std::memory_order_relaxed); }
  T GetDefaultValue() const { return mDefault; }
  const AAX_ITaperDelegate<T>& Taper() const { return *mTaper; }

  bool GetValueAsBool(bool* value) const override { return Read(value); }
  bool GetValueAsInt32(int32_t* value) const override { return Read(value); }
  bool GetValueAsDouble(double* value) const override { return Read(value); }

  // Passes on the delegate's result, which is false for a value with no listed text.
  bool GetValueString(std::string* text) const override { return mDisplay->ValueToString(GetValue(), text); }

  bool GetNormalizedValueString(double normalizedValue, std::string* text) const override
  {
    return mDisplay->ValueToString(mTaper->NormalizedToReal(normalizedValue), text);
  }

  bool GetNormalizedValueFromString(const std::string& text, double* normalizedValue) const override
  {
    const std::string trimmed = aax_display::Trim(text);
    T value{};
    double number = 0.0;
    size_t consumed = 0;
    // The display delegate is tried first, so a listed text such as "Off" wins. Otherwise the
    // whole trimmed text must be a number: "3.5x" is refused because consumed stops at 3.
    if (mDisplay->StringToValue(trimmed, &value))
      number = double(value);
    else if (!aax_display::ParseNumber(trimmed, &number, &consumed) || consumed != trimmed.size())
      return false;
    const double low = double(mTaper->GetMinimumValue()), high = double(mTaper->GetMaximumValue());
    // The range is checked on the real scale with the bounds ordered, so a taper whose minimum
    // exceeds its maximum still works. Infinities and NaN are refused; with a taper of -60..6,
    // "12" fails.
    if (!std::isfinite(number) || number < std::fmin(low, high) || number > std::fmax(low, high)) return false;
    *normalizedValue = mTaper->RealToNormalized(T(number));
    return true;
  }

private:
  template <typename U>
  bool Read(U* value) const
  {
    // Only the accessor whose type matches T succeeds, so GetValueAsDouble on an int32_t parameter
    // returns false rather than converting.
    if (!std::is_same<T, U>::value || !value) return false;
    *value = U(GetValue());
    return true;
  }

  std::string mID, mName;
  std::unique_ptr<AAX_ITaperDelegate<T>> mTaper;
  std::unique_ptr<AAX_IDisplayDelegate<T>> mDisplay;
  bool mAutomatable;
  // Defaults that stay in force until the effect calls SetNumberOfSteps or SetType.
  uint32_t mSteps = 128;
  AAX_EParameterType mType = AAX_eParameterType_Continuous;
  T mDefault;
  // Relaxed atomic: readers always get a whole value but no ordering with other fields.
  std::atomic<T> mValue;
};
