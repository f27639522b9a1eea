// Host parameters of the interface layer: value updates from the host and text entry.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/aax/AAX_CParameter.h"

namespace {

// Builds the Window parameter: range 10 to 10000 ms, default 400, a linear taper, and a number
// display with "ms" added. Each test builds its own copy, so one test's clamped values never carry
// into another.
AAX_CParameter<double> WindowParameter()
{
  return AAX_CParameter<double>("3", "Window", 400.0, AAX_CLinearTaperDelegate<double, 100>(10.0, 10000.0),
                                AAX_CUnitDisplayDelegateDecorator<double>(AAX_CNumberDisplayDelegate<double>(), "ms"),
                                true);
}

TEST(AAXParameter, UpdatesAreClampedAndNonNumbersIgnored)
{
  AAX_CParameter<double> window = WindowParameter();
  // A normalized value above 1 is expected to clamp to the top of the range, 10000 ms.
  window.UpdateNormalizedValue(2.0);
  EXPECT_EQ(window.GetValue(), 10000.0);
  // A NaN update is expected to be dropped, so the value stays at 10000 and is not clamped into
  // the range.
  window.UpdateNormalizedValue(std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(window.GetValue(), 10000.0);
  // Below 0 clamps to the bottom of the range, 10 ms.
  window.UpdateNormalizedValue(-1.0);
  EXPECT_EQ(window.GetValue(), 10.0);

  // Mode spans 0 to 4 but has text for only 0, 1 and 4, so the value 2 reached below has no
  // display string.
  AAX_CParameter<int32_t> mode("2", "Mode", 1, AAX_CLinearTaperDelegate<int32_t>(0, 4),
                               AAX_CStringDisplayDelegate<int32_t>({{0, "A"}, {1, "B"}, {4, "E"}}), true);
  mode.UpdateNormalizedValue(0.6);  // 2.4 rounds to 2
  EXPECT_EQ(mode.GetValue(), 2);
  std::string text;
  EXPECT_FALSE(mode.GetValueString(&text));  // no text for 2: its number
  EXPECT_EQ(text, "2");
  bool wrongType = false;
  // The parameter holds int32_t, so reading it as a bool is expected to fail.
  EXPECT_FALSE(mode.GetValueAsBool(&wrongType));
}

TEST(AAXParameter, TextEntry)
{
  AAX_CParameter<double> window = WindowParameter();
  AAX_CParameter<bool> bypass(kAAX_ParameterID_MasterBypass, "Master Bypass", false, AAX_CBinaryTaperDelegate<bool>(),
                              AAX_CBinaryDisplayDelegate<bool>("bypass", "on"), true);
  // Each row gives a parameter, the text typed, whether it is accepted, and the normalized value
  // expected when it is.
  struct Case
  {
    const AAX_IParameter* parameter;
    const char* text;
    bool accepted;
    double normalized;
  };
  // 400 ms on the linear 10 to 10000 range: (400 − 10) / 9990 ≈ 0.03904.
  const double n400 = (400.0 - 10.0) / 9990.0;
  // Surrounding spaces and "ms" are accepted, with or without a space before the unit. Another
  // unit, trailing words, 20000 (outside the range), "nan" and empty text are refused. Bypass
  // takes its display words or a number.
  const Case cases[] = {
      {&window, "400", true, n400},   {&window, " 400 ms ", true, n400}, {&window, "400ms", true, n400},
      {&window, "400 s", false, 0.0}, {&window, "5 ms x", false, 0.0},   {&window, "20000", false, 0.0},
      {&window, "nan", false, 0.0},   {&window, "", false, 0.0},         {&bypass, "on", true, 1.0},
      {&bypass, "bypass", true, 0.0}, {&bypass, "1", true, 1.0},         {&bypass, "maybe", false, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The result is checked only for accepted text, so what a refused parse writes is not tested.
    double normalized = -1.0;
    EXPECT_EQ(c.parameter->GetNormalizedValueFromString(c.text, &normalized), c.accepted);
    if (c.accepted) {
      EXPECT_NEAR(normalized, c.normalized, 1e-12);
    }
  }
}

}  // namespace
