/*
 * Tests IParam's range setup, its mapping between real and normalised values (power shape or
 * custom piecewise-linear curve), display text for hosts, display-text lookup, and the cutting of
 * names, labels and texts to 31 bytes. Many cases probe edges: NaN, infinities, values out of
 * range, a maximum below the minimum, and buffers smaller than the text.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "plug/IParam.h"

namespace {
const double kNaN = std::numeric_limits<double>::quiet_NaN();

void MakeOffOn(IParam& param)
{
  // Two enum values give a 0..1 range, so indices 0 and 1 name both.
  param.InitEnum("Sync", 0, 2, "", "");
  param.SetDisplayText(0, "Off");
  param.SetDisplayText(1, "On");
}
}  // namespace

TEST(IParam, InitEnumRange)
{
  const struct
  {
    int nEnums;
    double max;
  } cases[] = {{0, 1.0}, {1, 1.0}, {2, 1.0}, {3, 2.0}};
  for (const auto& c : cases) {
    IParam param;
    param.InitEnum("E", 0, c.nEnums);
    EXPECT_EQ(param.GetMax(), c.max) << c.nEnums;
    EXPECT_EQ(param.GetMin(), 0.0);
    EXPECT_EQ(param.Type(), IParam::kTypeEnum);
  }
}

TEST(IParam, InitKeepsKindAndForcesRange)
{
  IParam param;
  param.InitEnum("E", 1, 2);
  // A maximum below the minimum becomes the minimum plus one step: 5 + 1 = 6 here, and 2.0 + 0.5 =
  // 2.5 for the double. The default of 3 is kept even though it lies below the minimum.
  param.InitInt("I", 3, 5, 2);  // kind already set; maximum below minimum
  EXPECT_EQ(param.Type(), IParam::kTypeEnum);
  EXPECT_EQ(param.GetMax(), 6.0);
  EXPECT_EQ(param.Value(), 3.0);
  EXPECT_EQ(param.GetDefault(), 3.0);

  IParam d;
  d.InitDouble("D", 1.0, 2.0, 1.0, 0.5, "dB", "", 0.0);  // shape 0 keeps the shape
  EXPECT_EQ(d.GetMax(), 2.5);
  EXPECT_EQ(d.GetShape(), 1.0);
}

TEST(IParam, InitEmptiesDisplayTexts)
{
  IParam param;
  MakeOffOn(param);
  // Re-initialising drops the texts set earlier.
  param.InitEnum("Again", 0, 3);
  EXPECT_EQ(param.NDisplayTexts(), 0);
}

TEST(IParam, EnumFromNormalizedRoundsToSteps)
{
  IParam param;
  param.InitEnum("Type", 0, 3);
  const struct
  {
    double normalized;
    double value;
  } cases[] = {{0.24, 0.0}, {0.26, 1.0}, {1.7, 2.0}, {-0.2, 0.0}, {kNaN, 0.0}, {0.75, 2.0}};
  for (const auto& c : cases) EXPECT_EQ(param.FromNormalized(c.normalized), c.value) << c.normalized;
}

TEST(IParam, ShapedDoubleConversions)
{
  // "RMS Window": 10..10000 ms, step 1, shape 2.5; "Dial S-Window": shape 4.0.
  IParam window;
  window.InitDouble("RMS Window", 600.0, 10.0, 10000.0, 1.0, "ms", "", 2.5);
  // FromNormalized is min + (max - min) * n^shape. ToNormalized inverts it: (590 / 9990)^(1 / 2.5)
  // ≈ 0.3225 for 600 ms. Out-of-range inputs clamp to the ends, and NaN goes to 0 or to the
  // minimum.
  EXPECT_NEAR(window.FromNormalized(0.5), 10.0 + 9990.0 * std::pow(0.5, 2.5), 1e-9);  // no step rounding
  EXPECT_NEAR(window.ToNormalized(600.0), 0.322489, 1e-6);
  EXPECT_NEAR(window.FromNormalized(window.ToNormalized(600.0)), 600.0, 1e-9);
  EXPECT_EQ(window.ToNormalized(20000.0), 1.0);
  EXPECT_EQ(window.ToNormalized(0.0), 0.0);
  EXPECT_EQ(window.ToNormalized(kNaN), 0.0);
  EXPECT_EQ(window.FromNormalized(kNaN), 10.0);
  EXPECT_EQ(window.FromNormalized(2.0), 10000.0);

  IParam dial;
  dial.InitDouble("Dial S-Window", 3000.0, 100.0, 30000.0, 1.0, "ms", "");
  dial.SetShape(4.0);
  dial.SetShape(0.0);  // ignored
  EXPECT_EQ(dial.GetShape(), 4.0);
  // With shape 4, 0.5 maps through 0.5^4 = 0.0625 of the span.
  EXPECT_NEAR(dial.FromNormalized(0.5), 100.0 + 29900.0 * 0.0625, 1e-9);
  EXPECT_NEAR(dial.ToNormalized(3000.0), std::pow(2900.0 / 29900.0, 0.25), 1e-12);
  // The unclamped mapping goes past the ends.
  EXPECT_NEAR(dial.FromNormalizedUnclamped(1.1), 100.0 + 29900.0 * std::pow(1.1, 4.0), 1e-6);
}

TEST(IParam, CustomShapeInterpolates)
{
  IParam param;
  param.InitDouble("C", 0.0, 0.0, 100.0, 0.01);
  // Each point pairs a value with its normalised position, and values between points are
  // interpolated linearly. 0.25 is halfway from 0 to 0.5, so halfway from 0 to 10 gives 5. 0.75 is
  // halfway from 0.5 to 1, so halfway from 10 to 100 gives 55.
  const ValPair points[] = {{0.0, 0.0}, {10.0, 0.5}, {100.0, 1.0}};
  ASSERT_TRUE(param.SetCustomShape(points, 3));
  EXPECT_DOUBLE_EQ(param.FromNormalized(0.25), 5.0);
  EXPECT_DOUBLE_EQ(param.FromNormalized(0.75), 55.0);
  EXPECT_DOUBLE_EQ(param.ToNormalized(55.0), 0.75);
  EXPECT_DOUBLE_EQ(param.ToNormalized(5.0), 0.25);
  // A curve with no points is refused.
  EXPECT_FALSE(param.SetCustomShape(points, 0));
}

TEST(IParam, DisplayPrecisionFromStep)
{
  const struct
  {
    double step;
    int precision;
  } cases[] = {{1.0, 0}, {0.1, 1}, {0.01, 2}, {0.5, 1}, {1.0 / 3.0, 6}, {10.0, 0}};
  for (const auto& c : cases) {
    IParam param;
    param.InitDouble("D", 0.0, -100.0, 100.0, c.step);
    EXPECT_EQ(param.GetPrecision(), c.precision) << c.step;
  }
}

TEST(IParam, DisplayTexts)
{
  IParam tenth;
  tenth.InitDouble("Gain", 1.234, -20.0, 20.0, 0.1, "dB");
  IParam whole;
  whole.InitDouble("Whole", 0.0, -1e300, 1e300, 1.0);
  IParam sync;
  MakeOffOn(sync);

  const struct
  {
    const IParam* param;
    double value;
    bool normalized;
    bool withDisplayText;
    const char* text;
  } cases[] = {
      {&tenth, 1.234, false, true, "1.2"},
      {&whole, 2.5, false, true, "3"},
      {&whole, -2.5, false, true, "-2"},
      {&whole, 1e20, false, true, "100000000000000000000"},  // beyond int: no int conversion
      {&whole, -3e9, false, true, "-3000000000"},
      {&sync, 1.0, false, true, "On"},
      {&sync, 1.0, false, false, "1"},
      {&sync, 1.0, true, true, "On"},
      {&sync, 7.0, false, true, "7"},
      {&sync, 1e12, false, true, "1000000000000"},
  };
  for (const auto& c : cases) {
    char text[128];
    c.param->GetDisplayForHost(c.value, c.normalized, text, c.withDisplayText);
    EXPECT_STREQ(text, c.text) << c.value;
  }
  // Formatting leaves the stored value untouched.
  EXPECT_EQ(tenth.Value(), 1.234);

  // The output is cut to the buffer: 4 bytes keep "123", and 3 bytes still hold "On".
  char small[4];
  whole.GetDisplayForHost(123456.0, false, small);
  EXPECT_STREQ(small, "123");
  char tiny[3];
  sync.GetDisplayForHost(1.0, false, tiny);
  EXPECT_STREQ(tiny, "On");
}

TEST(IParam, LabelAndTextLookups)
{
  IParam sync;
  MakeOffOn(sync);
  // Value lookups return the first text for a value, so a later entry with the same value is
  // reached only by its index.
  sync.SetDisplayText(1, "Second");  // appended behind, never found
  sync.Set(1.0);
  EXPECT_STREQ(sync.GetLabelForHost(), "");
  EXPECT_STREQ(sync.GetDisplayText(1), "On");
  EXPECT_STREQ(sync.GetDisplayText(5), "");

  int value = -1;
  // Matching is case-sensitive and stores the found value. A parameter without texts never
  // matches.
  EXPECT_FALSE(sync.MapDisplayText("on", &value));
  EXPECT_TRUE(sync.MapDisplayText("On", &value));
  EXPECT_EQ(value, 1);
  EXPECT_STREQ(sync.GetDisplayTextAtIdx(2, &value), "Second");
  EXPECT_EQ(value, 1);
  EXPECT_STREQ(sync.GetDisplayTextAtIdx(3), "");

  IParam gain;
  gain.InitDouble("Gain", 0.0, -20.0, 20.0, 0.1, "dB");
  EXPECT_STREQ(gain.GetLabelForHost(), "dB");
  EXPECT_FALSE(gain.MapDisplayText("0", &value));
}

TEST(IParam, LongTextsAreCut)
{
  const std::string longText(1000, 'x');
  IParam param;
  param.InitEnum(longText.c_str(), 0, 2, longText.c_str(), longText.c_str());
  param.SetDisplayText(0, longText.c_str());
  // Names and texts are cut to 31 bytes.
  EXPECT_EQ(std::string(param.GetNameForHost()), std::string(31, 'x'));
  EXPECT_EQ(std::string(param.GetDisplayText(0)), std::string(31, 'x'));
}

TEST(IParam, OneLimitForStoredAndNormalisedValues)
{
  // Output meters store Clamp(v) and tell the host ToNormalized(v): both must name the same value.
  const double inf = std::numeric_limits<double>::infinity();
  IParam peak;
  peak.InitDouble("OUT:EBU TP Max", -144.0, -144.0, 24.0, 0.1, "dBTP");
  const struct
  {
    double value;
    double stored;
  } cases[] = {{kNaN, -144.0}, {inf, 24.0}, {-inf, -144.0}, {30.0, 24.0}, {-200.0, -144.0}, {-3.5, -3.5}};
  for (const auto& c : cases) {
    EXPECT_EQ(peak.Clamp(c.value), c.stored) << c.value;
    EXPECT_EQ(peak.ToNormalized(c.value), peak.ToNormalized(c.stored)) << c.value;
  }
  EXPECT_EQ(peak.ToNormalized(inf), 1.0);
  IParam param;
  // Int gives 0 for NaN and saturates at INT_MAX for a value beyond int.
  param.Set(kNaN);
  EXPECT_EQ(param.Int(), 0);
  param.Set(1e300);
  EXPECT_EQ(param.Int(), std::numeric_limits<int>::max());
}

TEST(IParam, NormalisedNaNIsIgnored)
{
  IParam gain;
  gain.InitDouble("RMS Gain", -60.0, -60.0, 60.0, 0.1, "dB");
  // A NaN normalised input leaves the value as it was. 0.75 on -60..60 gives -60 + 120 * 0.75 =
  // 30.
  gain.SetNormalized(kNaN);
  EXPECT_EQ(gain.Value(), -60.0);
  gain.SetNormalized(0.75);
  gain.SetNormalized(kNaN);
  EXPECT_EQ(gain.Value(), 30.0);
}

TEST(IParam, NormalisedRoundTripLandsOnTheStep)
{
  // A host hands back the normalised form of a value; the noise of the round trip must not turn
  // 3000 ms into 2999.9999999996 (truncated: 2999) or 3000.0000000000005 (a change).
  IParam dial;
  dial.InitDouble("Dial S-Window", 3000.0, 10.0, 99999.0, 1.0, "ms", "", 4.0);
  IParam window;
  window.InitDouble("RMS Window", 600.0, 10.0, 10000.0, 1.0, "ms", "", 2.5);
  IParam gain;
  gain.InitDouble("RMS Gain", 0.0, -60.0, 60.0, 0.1, "dB");
  IParam tenths;
  tenths.InitDouble("Quarter", 0.0, 0.0, 10.0, 0.25);
  const struct
  {
    const IParam* param;
    double value;
  } cases[] = {{&dial, 3000.0},   {&dial, 10.0},    {&dial, 2500.0}, {&dial, 99999.0}, {&dial, 12345.0},
               {&window, 3000.0}, {&window, 600.0}, {&window, 10.0}, {&gain, -6.3},    {&gain, 0.1},
               {&gain, 59.9},     {&gain, -60.0},   {&tenths, 7.25}, {&tenths, 0.25}};
  // Each value listed lies on its step and must come back exactly after the round trip.
  for (const auto& c : cases)
    EXPECT_EQ(c.param->FromNormalized(c.param->ToNormalized(c.value)), c.value) << c.param->GetNameForHost();
  // Values between the steps keep their fraction: doubles are not rounded to the step.
  EXPECT_NEAR(dial.FromNormalized(dial.ToNormalized(2500.7)), 2500.7, 1e-8);
  EXPECT_NEAR(gain.FromNormalized(gain.ToNormalized(-6.33)), -6.33, 1e-12);
  EXPECT_NEAR(window.FromNormalized(0.5), 10.0 + 9990.0 * std::pow(0.5, 2.5), 1e-9);
}

TEST(IParam, NormalisedDisplayShowsTheValueTaken)
{
  IParam type;
  type.InitEnum("Type", 1, 3);
  type.SetDisplayText(0, "RMS");
  type.SetDisplayText(1, "EBU");
  type.SetDisplayText(2, "DIAL");
  IParam gain;
  gain.InitDouble("Gain", 1.5, -20.0, 20.0, 0.1, "dB");
  const struct
  {
    const IParam* param;
    double normalized;
    const char* text;
  } cases[] = {{&type, 0.24, "RMS"}, {&type, 0.30, "EBU"},   {&type, 0.49, "EBU"}, {&type, 0.76, "DIAL"},
               {&type, 0.8, "DIAL"}, {&type, 1.7, "DIAL"},   {&type, -0.2, "RMS"}, {&type, kNaN, "EBU"},
               {&gain, 1.5, "20.0"}, {&gain, -1.0, "-20.0"}, {&gain, kNaN, "1.5"}};
  for (const auto& c : cases) {
    char shown[32];
    c.param->GetDisplayForHost(c.normalized, true, shown);
    EXPECT_STREQ(shown, c.text) << c.param->GetNameForHost() << " " << c.normalized;
  }
  // Whatever it shows is what setting the same normalised value selects.
  for (double n = 0.0; n <= 1.0; n += 0.01) {
    char shown[32];
    type.GetDisplayForHost(n, true, shown);
    IParam set;
    set.InitEnum("Type", 0, 3);
    set.SetNormalized(n);
    EXPECT_STREQ(shown, type.GetDisplayText(set.Int())) << n;
  }
}

TEST(IParam, TextsAreCutAtCharacterBoundaries)
{
  // 30 ASCII bytes, then a 2-byte, a 3-byte and a 4-byte character: byte 31 falls inside each.
  const struct
  {
    std::string text;
    size_t kept;
  } cases[] = {{std::string(30, 'a') + "\xC3\xA9", 30},
               {std::string(29, 'a') + "\xE2\x82\xAC", 29},
               {std::string(28, 'a') + "\xF0\x9F\x8E\xB5", 28},
               {std::string(30, 'a') + "b\xC3\xA9", 31},
               {std::string(29, 'a') + "\xC3\xA9" + "z", 31}};
  for (const auto& c : cases) {
    IParam param;
    param.InitEnum(c.text.c_str(), 0, 2, c.text.c_str(), c.text.c_str());
    param.SetDisplayText(1, c.text.c_str());
    EXPECT_EQ(std::string(param.GetNameForHost()), c.text.substr(0, c.kept));
    EXPECT_EQ(std::string(param.GetLabelForHost()), c.text.substr(0, c.kept));
    EXPECT_EQ(std::string(param.GetDisplayText(1)), c.text.substr(0, c.kept));
  }
}
