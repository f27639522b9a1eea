/*
 * Holds one parameter's range, step, shape and display texts, with its current value in an atomic.
 * Values pass between 0..1 normalised form and real form through either a power curve or a custom
 * curve of points, then are snapped to the step and clamped to the range. Init calls set the
 * range, step and precision, and later shape calls may replace the curve. The display functions
 * turn a value into text, using a matching display text when one is set.
 */
#include "plug/IParam.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "plug/PlugText.h"

namespace {
// True when value truncated towards zero fits an int (false for NaN and infinities).
bool FitsInt(double value)
{
  // NaN and infinities fail both comparisons, so the cast after a true result is always defined.
  return value > (double)INT_MIN - 1.0 && value < (double)INT_MAX + 1.0;
}

double Clamp01(double n)
{
  if (!(n > 0.0)) return 0.0;  // negative and NaN give 0
  return n < 1.0 ? n : 1.0;
}

double ClampTo(double v, double low, double high)
{
  if (low > v) return low;
  return v < high ? v : high;
}

// Linear interpolation on the segment of points k, k + 1 chosen by the key selector.
template <class KeyOf, class ResultOf>
double Interpolate(const ICustomShape& shape, double x, KeyOf key, ResultOf result)
{
  // k is the last point among the first count - 1 whose key is at most x. With points (0, 0),
  // (0.5, 10) and (1, 100) as normalised and real pairs, x 0.75 gives k 1 and 100 + (-0.25 * 90) /
  // 0.5 = 55.
  if (shape.mCount <= 0) return 0.0;
  if (shape.mCount == 1) return result(shape.mPoints[0]);
  int k = 0;
  for (int i = 0; i <= shape.mCount - 2; ++i)
    if (key(shape.mPoints[i]) <= x) k = i;
  const ValPair& a = shape.mPoints[k];
  const ValPair& b = shape.mPoints[k + 1];
  const double span = key(b) - key(a);
  // Equal keys would divide by zero, so the first point's result is used.
  if (span == 0.0) return result(a);
  return result(b) + (x - key(b)) * (result(b) - result(a)) / span;
}

double RealOf(const ValPair& p)
{
  return p.mReal;
}
double NormOf(const ValPair& p)
{
  return p.mNormalized;
}
}  // namespace

IParam::~IParam()
{
  std::free(mCustomShape.mPoints);
}

void IParam::Set(double value)
{
  // Relaxed order makes only the value itself atomic; it orders no other field.
  mValue.store(value, std::memory_order_relaxed);
}

double IParam::Value() const
{
  return mValue.load(std::memory_order_relaxed);
}

void IParam::InitCommon(EParamType type, const char* name, double defaultValue, const char* label, const char* group)
{
  // Only the first init sets the type, so a later init keeps it.
  if (mType == kTypeNone) mType = type;
  CopyBounded(mName, name, sizeof(mName));
  CopyBounded(mLabel, label, sizeof(mLabel));
  CopyBounded(mGroup, group, sizeof(mGroup));
  mDefault = defaultValue;
  Set(defaultValue);
  // Display texts from an earlier init are dropped, so texts start over.
  if (mDisplayTexts.GetSize()) mDisplayTexts.Resize(0);
}

void IParam::InitEnum(const char* name, int defaultValue, int nEnums, const char* label, const char* group)
{
  InitCommon(kTypeEnum, name, defaultValue, label, group);
  mMin = 0.0;
  // Fewer than two entries still give a range of 0..1, so the range never collapses to zero.
  mMax = nEnums < 2 ? 1.0 : (double)(nEnums - 1);
  mStep = 1.0;
  mDisplayPrecision = 0;
  mShape = 1.0;
}

void IParam::InitInt(const char* name, int defaultValue, int minValue, int maxValue, const char* label,
                     const char* group)
{
  InitCommon(kTypeInt, name, defaultValue, label, group);
  mMin = minValue;
  mMax = std::fmax((double)maxValue, (double)minValue + 1.0);
  mStep = 1.0;
  mDisplayPrecision = 0;
  mShape = 1.0;
}

void IParam::InitDouble(const char* name, double defaultValue, double minValue, double maxValue, double step,
                        const char* label, const char* group, double shape)
{
  InitCommon(kTypeDouble, name, defaultValue, label, group);
  mMin = minValue;
  mMax = std::fmax(maxValue, minValue + step);
  mStep = step;
  mDisplayPrecision = 0;
  // Counts the decimal places the step needs: 0.5 becomes 5 after one multiply, so precision 1;
  // steps that never become whole stop at 6.
  for (double x = step; mDisplayPrecision < 6 && x != std::floor(x); x *= 10.0) ++mDisplayPrecision;
  SetShape(shape);
}

void IParam::SetShape(double shape)
{
  // A shape of 0 is ignored, because ToNormalized raises to 1 / mShape.
  if (shape != 0.0) mShape = shape;
}

bool IParam::SetCustomShape(const ValPair* points, int count)
{
  if (!points || count < 1) return false;
  ValPair* copy = static_cast<ValPair*>(std::malloc(sizeof(ValPair) * (size_t)count));
  if (!copy) return false;
  std::memcpy(copy, points, sizeof(ValPair) * (size_t)count);
  std::free(mCustomShape.mPoints);
  mCustomShape.mPoints = copy;
  mCustomShape.mCount = count;
  // Clamping uses the first and last points as the curve's ends, so the points should run from
  // lowest to highest.
  mCustomShape.mLower = copy[0];
  mCustomShape.mUpper = copy[count - 1];
  mUseCustomShape = true;
  return true;
}

void IParam::SetDisplayText(int value, const char* text)
{
  DisplayText entry;
  entry.mValue = value;
  CopyBounded(entry.mText, text, sizeof(entry.mText));
  // A repeated value adds a second entry, but lookups by value return the first.
  mDisplayTexts.Add(entry);
}

int IParam::Int() const
{
  const double value = Value();
  // NaN gives 0, and values outside the int range saturate at its ends.
  if (std::isnan(value)) return 0;
  if (value <= (double)INT_MIN) return INT_MIN;
  if (value >= (double)INT_MAX) return INT_MAX;
  return (int)value;
}

double IParam::Clamp(double value) const
{
  if (std::isnan(value)) return mMin;
  return ClampTo(value, mMin, mMax);
}

double IParam::SnapToStep(double value) const
{
  if (!(mStep > 0.0)) return value;
  const double steps = value / mStep;
  const double whole = std::round(steps);
  // Values not within kSnapTolerance of a whole number of steps are left as they are.
  if (!(std::fabs(steps - whole) <= kSnapTolerance)) return value;
  // A decimal step divides by its whole inverse, so that 63 steps of 0.1 give the double of 6.3.
  const double inverse = std::round(1.0 / mStep);
  // Step 0.25 has a whole inverse 4, and 1 / 4 equals the step exactly, so the result is whole /
  // 4.
  if (inverse >= 1.0 && 1.0 / inverse == mStep) return whole / inverse;
  return whole * mStep;
}

double IParam::ShapeFromNormalized(double n) const
{
  // The power curve maps 0.5 with shape 2 on a range of 0..100 to 0 + 100 * 0.25 = 25.
  if (!mUseCustomShape) return mMin + (mMax - mMin) * std::pow(n, mShape);
  const double x = ClampTo(n, mCustomShape.mLower.mNormalized, mCustomShape.mUpper.mNormalized);
  return Interpolate(mCustomShape, x, NormOf, RealOf);
}

double IParam::FromNormalized(double normalized) const
{
  double r = ShapeFromNormalized(Clamp01(normalized));
  // Enum and int values round half up to the step, so 2.5 becomes 3; doubles snap only near a
  // step.
  if (mType != kTypeDouble && mStep != 0.0)
    r = std::floor(r / mStep + 0.5) * mStep;
  else
    r = SnapToStep(r);
  return Clamp(r);
}

void IParam::SetNormalized(double normalized)
{
  // A NaN input leaves the value unchanged.
  if (!std::isnan(normalized)) Set(FromNormalized(normalized));
}

double IParam::FromNormalizedUnclamped(double normalized) const
{
  // Neither the 0..1 clamp, the step nor the range is applied, so inputs outside 0..1 go straight
  // to the curve.
  return ShapeFromNormalized(normalized);
}

double IParam::ToNormalized(double value) const
{
  const double v = Clamp(value);
  if (mUseCustomShape) {
    const double x = ClampTo(v, mCustomShape.mLower.mReal, mCustomShape.mUpper.mReal);
    return Interpolate(mCustomShape, x, RealOf, NormOf);
  }
  const double range = mMax - mMin;
  if (!(range > 0.0)) return 0.0;
  // Inverts the power curve: 25 on 0..100 with shape 2 gives 0.25 to the power 0.5 = 0.5.
  return std::pow((v - mMin) / range, 1.0 / mShape);
}

void IParam::GetDisplayForHost(double value, bool normalized, char* text, bool withDisplayText,
                               std::size_t textSize) const
{
  if (!text || textSize == 0) return;
  // The value the parameter would take: a normalised NaN leaves it unchanged.
  if (normalized) value = std::isnan(value) ? Value() : FromNormalized(value);
  // The lookup truncates, so 2.7 looks up the text for 2.
  if (withDisplayText && FitsInt(value)) {
    const char* displayText = GetDisplayText((int)value);
    if (displayText[0]) {
      CopyBounded(text, displayText, textSize);
      return;
    }
  }
  const double v = mNegateDisplay ? -value : value;
  if (mDisplayPrecision == 0) {
    // Halves round up. Values outside the int range print with %.0f instead of %d.
    const double rounded = std::floor(v + 0.5);
    if (FitsInt(rounded))
      std::snprintf(text, textSize, "%d", (int)rounded);
    else
      std::snprintf(text, textSize, "%.0f", rounded);
  } else
    std::snprintf(text, textSize, "%.*f", mDisplayPrecision, v);
}

const char* IParam::GetDisplayText(int value) const
{
  const DisplayText* texts = mDisplayTexts.Get();
  for (int i = 0; i < mDisplayTexts.GetSize(); ++i)
    if (texts[i].mValue == value) return texts[i].mText;
  return "";
}

const char* IParam::GetLabelForHost() const
{
  // A value that shows a display text already describes itself, so no unit label is given for it.
  return GetDisplayText(Int())[0] ? "" : mLabel;
}

const char* IParam::GetDisplayTextAtIdx(int index, int* value) const
{
  if (index < 0 || index >= mDisplayTexts.GetSize()) return "";
  const DisplayText& entry = mDisplayTexts.Get()[index];
  if (value) *value = entry.mValue;
  return entry.mText;
}

bool IParam::MapDisplayText(const char* text, int* value) const
{
  if (!text) return false;
  const DisplayText* texts = mDisplayTexts.Get();
  for (int i = 0; i < mDisplayTexts.GetSize(); ++i)
    if (std::strcmp(texts[i].mText, text) == 0) {
      if (value) *value = texts[i].mValue;
      return true;
    }
  return false;
}
