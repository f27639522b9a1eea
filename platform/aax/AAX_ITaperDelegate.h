// Taper delegates: map a parameter's real value to the host's normalised 0..1 value and back.
#pragma once

#include <algorithm>
#include <cmath>

template <typename T>
class AAX_ITaperDelegate
{
public:
  virtual ~AAX_ITaperDelegate() {}
  virtual AAX_ITaperDelegate* Clone() const = 0;
  virtual T GetMaximumValue() const = 0;
  virtual T GetMinimumValue() const = 0;
  virtual T ConstrainRealValue(T value) const = 0;
  virtual T NormalizedToReal(double normalizedValue) const = 0;
  virtual double RealToNormalized(T realValue) const = 0;
};

// Straight line from minimum to maximum. Real values are rounded to a multiple of 1 / RealPrecision
// (integral types round to the nearest whole number).
template <typename T, int RealPrecision = 1>
class AAX_CLinearTaperDelegate : public AAX_ITaperDelegate<T>
{
public:
  AAX_CLinearTaperDelegate(T minValue = 0, T maxValue = 1) : mMin(minValue), mMax(maxValue) {}

  AAX_CLinearTaperDelegate* Clone() const override { return new AAX_CLinearTaperDelegate(*this); }
  T GetMaximumValue() const override { return mMax; }
  T GetMinimumValue() const override { return mMin; }

  T ConstrainRealValue(T value) const override
  {
    const T low = std::min(mMin, mMax), high = std::max(mMin, mMax);
    return std::min(std::max(value, low), high);
  }

  T NormalizedToReal(double normalizedValue) const override
  {
    const double real = double(mMin) + normalizedValue * (double(mMax) - double(mMin));
    return ConstrainRealValue(Round(real));
  }

  double RealToNormalized(T realValue) const override
  {
    if (mMax == mMin) return 0.0;
    const T value = ConstrainRealValue(realValue);
    return (double(value) - double(mMin)) / (double(mMax) - double(mMin));
  }

private:
  static T Round(double real)
  {
    if (RealPrecision <= 0) return T(real);
    return T(std::floor(real * RealPrecision + 0.5) / RealPrecision);
  }

  T mMin, mMax;
};

// Two states: normalised values from 0.5 up are true.
template <typename T>
class AAX_CBinaryTaperDelegate : public AAX_ITaperDelegate<T>
{
public:
  AAX_CBinaryTaperDelegate* Clone() const override { return new AAX_CBinaryTaperDelegate(*this); }
  T GetMaximumValue() const override { return T(true); }
  T GetMinimumValue() const override { return T(false); }
  T ConstrainRealValue(T value) const override { return T(bool(value)); }
  T NormalizedToReal(double normalizedValue) const override { return T(normalizedValue >= 0.5); }
  double RealToNormalized(T realValue) const override { return bool(realValue) ? 1.0 : 0.0; }
};
