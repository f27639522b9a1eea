#pragma once

// State and coefficients of one direct-form-I second-order section, as the K-weighting stages and
// the weighting filters' sections keep them; each computes its step in its own way.
struct SecondOrderSection
{
  double mX1 = 0.0;  // last two inputs
  double mX2 = 0.0;
  double mY1 = 0.0;  // last two outputs
  double mY2 = 0.0;
  double mB0 = 1.0;
  double mB1 = 0.0;
  double mB2 = 0.0;
  double mA0 = 1.0;
  double mA1 = 0.0;
  double mA2 = 0.0;

  void ResetState() { mX1 = mX2 = mY1 = mY2 = 0.0; }

protected:
  // Moves the state on by one step with input x and output y; returns y.
  double Advance(double x, double y)
  {
    mX2 = mX1;
    mX1 = x;
    mY2 = mY1;
    mY1 = y;
    return y;
  }
};
