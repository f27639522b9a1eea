// Taper delegate that maps host values through an IParam's own shape.
#pragma once

#include <algorithm>

#include "platform/aax/AAX_ITaperDelegate.h"
#include "plug/IParam.h"

template <typename T>
class AAX_CIPlugTaperDelegate;

template <>
class AAX_CIPlugTaperDelegate<double> : public AAX_ITaperDelegate<double>
{
public:
  // The delegate borrows the parameter's shape: the IParam must outlive this delegate and every
  // clone of it.
  explicit AAX_CIPlugTaperDelegate(IParam* param) : mParam(param) {}

  // Each clone shares the same IParam pointer.
  AAX_CIPlugTaperDelegate* Clone() const override { return new AAX_CIPlugTaperDelegate(mParam); }
  double GetMaximumValue() const override { return mParam->GetMax(); }
  double GetMinimumValue() const override { return mParam->GetMin(); }

  double ConstrainRealValue(double value) const override
  {
    return std::min(std::max(value, mParam->GetMin()), mParam->GetMax());
  }

  // Whatever the parameter's conversion gives for the host's value is clamped to [GetMin(),
  // GetMax()], so no value past 0 or 1 can leave the range.
  double NormalizedToReal(double normalizedValue) const override
  {
    return ConstrainRealValue(mParam->FromNormalizedUnclamped(normalizedValue));
  }

  // Clamping first means a real value beyond the range normalizes exactly as the nearest bound
  // does.
  double RealToNormalized(double realValue) const override
  {
    return mParam->ToNormalized(ConstrainRealValue(realValue));
  }

private:
  IParam* mParam;  // not owned
};
