/*
 * Tests the K-weighting stage design and the weighting filter. The checks cover coefficients at 48
 * kHz, gains measured from impulse responses against tables for every type and rate band, offsets
 * and gains, rate-band boundaries, bypass of unknown types, reset and redesign, decay of silence
 * without subnormals, and the multichannel block path against per-sample Process. MeasuredGainsDb
 * and Output drive a designed filter through Process alone, so each test compares one filter's
 * state path against another's or against fixed numbers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "engine/levels/KWeightingStage.h"
#include "engine/levels/WeightingFilter.h"
#include "tests/engine/signals.h"

namespace {

TEST(KWeightingStage, DesignAt48kHzGivesTheKnownCoefficients)
{
  const struct
  {
    const char* what;
    const KWeightingParameters& parameters;
    double b0, b1, b2, a1, a2;
  } cases[] = {
      {"shelf", kKWeightingShelf, 1.53512485958697, -2.69169618940638, 1.19839281085285, -1.69065929318241,
       0.73248077421585},
      {"high-pass", kKWeightingHighPass, 1.0, -2.0, 1.0, -1.99004745483398, 0.99007225036621},
  };
  for (const auto& c : cases) {
    KWeightingStage stage;
    // Nonzero history is set before Design so that the zero checked below shows Design clears the
    // stage state.
    stage.mY1 = 0.5;
    stage.Design(48000.0, c.parameters);
    EXPECT_NEAR(stage.mB0, c.b0, 1e-8) << c.what;
    EXPECT_NEAR(stage.mB1, c.b1, 1e-8) << c.what;
    EXPECT_NEAR(stage.mB2, c.b2, 1e-8) << c.what;
    // The denominator is normalised, so a0 must be exactly 1, not just near it.
    EXPECT_EQ(stage.mA0, 1.0) << c.what;
    EXPECT_NEAR(stage.mA1, c.a1, 1e-8) << c.what;
    EXPECT_NEAR(stage.mA2, c.a2, 1e-8) << c.what;
    EXPECT_EQ(stage.mY1, 0.0) << c.what;
    EXPECT_EQ(stage.mSampleRate, 48000.0);
    EXPECT_EQ(stage.mQ, c.parameters.q);
  }
}

// Steady-state gain in dB at each frequency, from the DFT of one second of impulse response.
std::vector<double> MeasuredGainsDb(int type, double rate, const std::vector<double>& frequencies)
{
  WeightingFilter filter;
  filter.Design(type, rate);
  // One second of samples. The sum stands for the full response only if the impulse response has
  // died away within it.
  const int length = static_cast<int>(rate);
  std::vector<std::complex<double>> sums(frequencies.size());
  for (int n = 0; n < length; ++n) {
    // A unit impulse at n = 0, so the outputs are the impulse response itself.
    const double y = filter.Process(n == 0 ? 1.0 : 0.0);
    // Evaluates the DFT directly at each frequency instead of at bins: at 1000 Hz and 48 kHz the
    // phase steps by 2π/48 per sample.
    for (size_t i = 0; i < frequencies.size(); ++i) sums[i] += std::polar(y, -2.0 * M_PI * frequencies[i] / rate * n);
  }
  std::vector<double> gains;
  // A magnitude of 1 gives 0 dB and 0.5 gives about -6.02 dB.
  for (const auto& sum : sums) gains.push_back(20.0 * std::log10(std::abs(sum)));
  return gains;
}

// Gains of the filter designs evaluated from their transfer functions (the twice-run low-pass
// as a zero-stuffed stage at twice the rate, decimated by 2).
struct GainCase
{
  double rate;
  int type;
  // One gain per entry of the frequency list in the test, in the same order, so both must keep
  // seven entries.
  double gainsDb[7];
};

// Tolerance is 0.001 dB. Type 6 rows equal type 2 rows plus 3 dB, for example -40.5163 and
// -37.5163 at 31.5 Hz and 44.1 kHz.
TEST(WeightingFilter, GainsOfEveryTypeAtCommonRates)
{
  const std::vector<double> frequencies = {31.5, 100.0, 1000.0, 2000.0, 6300.0, 10000.0, 16000.0};
  const GainCase cases[] = {
      {44100, 1, {-8.4610, -1.8045, 0.0256, 2.4012, 3.3616, 3.3710, 3.3721}},
      {44100, 2, {-40.5163, -18.9117, -0.0300, 1.2005, -0.0120, -2.3170, -6.6459}},
      {44100, 3, {-17.3362, -5.6040, 0.0376, -0.0450, -1.7506, -4.0909, -8.4334}},
      {44100, 4, {-2.9768, -0.2882, 0.0409, -0.1193, -1.8483, -4.1902, -8.5332}},
      {44100, 5, {-35.6791, -25.6460, -5.7272, 0.0444, 6.6276, 2.2257, -18.7890}},
      {44100, 6, {-37.5163, -15.9117, 2.9700, 4.2005, 2.9880, 0.6830, -3.6459}},
      {48000, 1, {-8.4610, -1.8045, 0.0267, 2.4003, 3.3611, 3.3709, 3.3721}},
      {48000, 2, {-40.5161, -18.9116, -0.0305, 1.2005, -0.0000, -2.2817, -6.6058}},
      {48000, 3, {-17.3362, -5.6040, 0.0379, -0.0439, -1.7375, -4.0546, -8.3925}},
      {48000, 4, {-2.9768, -0.2882, 0.0412, -0.1181, -1.8351, -4.1538, -8.4923}},
      {48000, 5, {-35.6794, -25.6463, -5.7262, 0.0478, 6.5776, 2.1566, -17.4002}},
      {48000, 6, {-37.5161, -15.9116, 2.9695, 4.2005, 3.0000, 0.7183, -3.6058}},
      {96000, 1, {-8.4610, -1.8045, 0.0310, 2.3966, 3.3592, 3.3702, 3.3719}},
      {96000, 2, {-40.5151, -18.9110, -0.0330, 1.1985, -0.0014, -2.2846, -6.4682}},
      {96000, 3, {-17.3361, -5.6040, 0.0384, -0.0415, -1.7340, -4.0528, -8.2506}},
      {96000, 4, {-2.9768, -0.2882, 0.0419, -0.1155, -1.8314, -4.1518, -8.3503}},
      {96000, 5, {-35.8460, -25.8129, -5.8851, -0.0873, 6.5847, 2.0079, -16.4777}},
      {96000, 6, {-37.5151, -15.9110, 2.9670, 4.1985, 2.9986, 0.7154, -3.4682}},
      {192000, 1, {-8.4610, -1.8045, 0.0321, 2.3956, 3.3587, 3.3699, 3.3718}},
      {192000, 2, {-40.5149, -18.9109, -0.0354, 1.1911, -0.0481, -2.3558, -6.5022}},
      {192000, 3, {-17.3361, -5.6040, 0.0367, -0.0478, -1.7795, -4.1226, -8.2834}},
      {192000, 4, {-2.9768, -0.2882, 0.0403, -0.1217, -1.8769, -4.2216, -8.3830}},
      {192000, 5, {-35.5553, -25.5224, -5.6109, 0.1424, 6.5750, 1.9694, -16.1410}},
      {192000, 6, {-37.5149, -15.9109, 2.9646, 4.1911, 2.9519, 0.6442, -3.5022}},
      // Above 192 kHz "Leq(M)" takes the design of the 96 to 192 kHz band.
      {256000, 5, {-35.5073, -25.4744, -5.5657, 0.1801, 6.5795, 1.9928, -15.9434}},
  };
  for (const auto& c : cases) {
    const std::vector<double> measured = MeasuredGainsDb(c.type, c.rate, frequencies);
    for (size_t i = 0; i < frequencies.size(); ++i)
      EXPECT_NEAR(measured[i], c.gainsDb[i], 0.001)
          << "type " << c.type << " at " << c.rate << " Hz, " << frequencies[i] << " Hz";
  }
}

// Offsets are compared exactly, so Design must produce these literal doubles. Type 5 shows the
// band edge: 6.2 at 48000 Hz, 6.3 at 48000.5 Hz and above.
TEST(WeightingFilter, OffsetsAndGainsByTypeAndRate)
{
  const struct
  {
    int type;
    double rate;
    double offsetDb;
  } cases[] = {
      {0, 48000.0, 0.0}, {1, 48000.0, -0.671}, {2, 48000.0, 1.99}, {3, 48000.0, 0.2},
      {4, 48000.0, 0.1}, {6, 48000.0, 4.99},   {5, 44100.0, 6.2},  {5, 48000.0, 6.2},
      {5, 48000.5, 6.3}, {5, 192000.0, 6.3},   {5, 256000.0, 6.3},
  };
  for (const auto& c : cases) {
    WeightingFilter filter;
    filter.Design(c.type, c.rate);
    EXPECT_EQ(filter.mType, c.type);
    EXPECT_EQ(filter.mOffsetDb, c.offsetDb) << c.type << " at " << c.rate;
    EXPECT_DOUBLE_EQ(filter.mGain, std::pow(10.0, c.offsetDb / 20.0)) << c.type;
  }
  WeightingFilter filter;
  filter.Design(WeightingFilter::kBS1770, 48000.0);
  // These literals equal 10^(-0.671/20) and 10^(1.99/20), the type 1 and type 2 offsets, pinning
  // the gains without relying on std::pow.
  EXPECT_DOUBLE_EQ(filter.mGain, 0.9256568088074579);
  filter.Design(WeightingFilter::kLeqA, 48000.0);
  EXPECT_DOUBLE_EQ(filter.mGain, 1.257476854367659);
}

TEST(WeightingFilter, RateBandsOfTheHighFrequencyStages)
{
  // The twice-run low-pass of "Leq(A)" tells the band: 12400 Hz up to 44.1 kHz, 12600 Hz above.
  const struct
  {
    double rate;
    double lowPassF0;
    double lowPassQ;
  } cases[] = {
      {44100.0, 12400.0, 0.48}, {44100.5, 12600.0, 0.48}, {48000.0, 12600.0, 0.48},
      {48000.5, 12400.0, 0.5},  {192000.0, 12400.0, 0.5}, {192001.0, 12400.0, 0.48},
  };
  // Cases straddle each band edge by half or one hertz. At 44100 Hz and below the stage uses 12400
  // Hz and Q 0.48, up to 48000 Hz it uses 12600 Hz and Q 0.48, up to 192000 Hz it uses 12400 Hz
  // and Q 0.5, and beyond that it uses 12400 Hz and Q 0.48 again.
  for (const auto& c : cases) {
    WeightingFilter filter;
    filter.Design(WeightingFilter::kLeqA, c.rate);
    Biquad expected;
    expected.Design(kBiquadLowPass2x, c.lowPassF0, c.lowPassQ, 0.0, c.rate);
    // Stage 5 is the twice-run low-pass. Both coefficients must match bit for bit.
    EXPECT_EQ(filter.mStages[5].mB0, expected.mB0) << c.rate;
    EXPECT_EQ(filter.mStages[5].mA2, expected.mA2) << c.rate;
  }
}

TEST(Biquad, BandPassHasNoGainAtDcAndCornersAboveNyquistMove)
{
  for (double rate : {32000.0, 44100.0, 48000.0, 96000.0}) {
    Biquad bandPass;
    bandPass.Design(kBiquadBandPass, 7100.0, 0.5, 0.0, rate);
    // b0 + b1 + b2 is the numerator at z = 1, so a zero sum means no gain at DC at every rate.
    EXPECT_NEAR(bandPass.mB0 + bandPass.mB1 + bandPass.mB2, 0.0, 1e-15) << rate;
  }
  Biquad above, below;
  above.Design(kBiquadHighShelf, 19000.0, 0.64, 8.0, 32000.0);
  below.Design(kBiquadHighShelf, 15999.0, 0.64, 8.0, 32000.0);
  // Equal coefficients show that a 19 kHz corner at 32 kHz, above the 16 kHz Nyquist, is designed
  // as if it were 15999 Hz.
  EXPECT_EQ(above.mB0, below.mB0);
  EXPECT_EQ(above.mA1, below.mA1);
}

TEST(WeightingFilter, NoWeightingPassesSamplesBitForBit)
{
  // Type 0 and the out-of-range types -1 and 7 must return each sample unchanged, down to values
  // as small as 1e-300.
  for (int type : {0, -1, 7}) {
    WeightingFilter filter;
    filter.Design(type, 48000.0);
    for (double x : {0.0, 1e-300, -0.123456789, 1.0, -3.5}) EXPECT_EQ(filter.Process(x), x) << type;
  }
}

// Output of a filter for a fixed noise-like burst.
std::vector<double> Output(WeightingFilter& filter, int length)
{
  std::vector<double> out;
  unsigned seed = 1;
  for (int n = 0; n < length; ++n) {
    // A linear congruential step wrapping modulo 2^32. Dividing by 2^32 and subtracting 0.5 gives
    // samples in [-0.5, 0.5).
    seed = seed * 1664525u + 1013904223u;
    out.push_back(filter.Process(static_cast<double>(seed) / 4294967296.0 - 0.5));
  }
  return out;
}

TEST(WeightingFilter, RedesignAndResetStartFromCleanState)
{
  for (int type = 1; type <= 6; ++type) {
    WeightingFilter fresh;
    fresh.Design(type, 48000.0);
    const std::vector<double> expected = Output(fresh, 2000);

    // The copy carries the history left by 2000 samples. ResetState must return it to the designed
    // start so the same burst repeats exactly.
    WeightingFilter reset = fresh;
    reset.ResetState();
    EXPECT_EQ(Output(reset, 2000), expected) << "reset, type " << type;

    // "Leq(B)" never runs stages 0 and 2; designing the type again clears all it uses.
    WeightingFilter switched;
    switched.Design(type, 48000.0);
    // The history is left in every stage this type uses, then redesigning must clear even the
    // stages Leq(B) skipped.
    Output(switched, 500);
    switched.Design(WeightingFilter::kLeqB, 48000.0);
    Output(switched, 500);
    switched.Design(type, 48000.0);
    EXPECT_EQ(Output(switched, 2000), expected) << "redesign, type " << type;
  }
}

TEST(WeightingFilter, SilenceNeverLeavesSubnormals)
{
  for (double rate : {44100.0, 48000.0, 96000.0, 192000.0}) {
    for (int type = 1; type <= 6; ++type) {
      WeightingFilter filter;
      filter.Design(type, rate);
      // Noise first fills the histories. Then three seconds of zeros must decay without any output
      // or stage history becoming subnormal and end below 1e-15.
      Output(filter, 1000);
      double y = 0.0;
      for (int n = 0; n < 3 * static_cast<int>(rate); ++n) {
        y = filter.Process(0.0);
        ASSERT_NE(std::fpclassify(y), FP_SUBNORMAL) << type << " at " << rate;
      }
      EXPECT_LT(std::fabs(y), 1e-15) << type << " at " << rate;
      for (const Biquad& stage : filter.mStages) {
        EXPECT_NE(std::fpclassify(stage.mY1), FP_SUBNORMAL);
        EXPECT_NE(std::fpclassify(stage.mX1), FP_SUBNORMAL);
      }
    }
  }
}

// The block path against Process sample by sample, for every type and rate band, over blocks of
// several lengths with non-finite samples among the input. Filters of one type run in vector lanes
// with their sums in another order, so outputs agree within rounding: 1e-11 on outputs of about
// 0.3 (3e-10 dB; the worst seen, at 10 Hz corners and 192 kHz, is a tenth of that); filters of mixed types run Process
// itself, bit for bit. The filters of channels past the count are reset and their outputs left alone.
TEST(WeightingFilter, BlocksMatchProcessWithinRounding)
{
  constexpr double kRounding = 1e-11;
  for (double rate : {44100.0, 48000.0, 96000.0, 192000.0}) {
    for (int type = WeightingFilter::kNone; type <= WeightingFilter::kLeqAPlus3; ++type) {
      for (int channels : {1, 2, 4, 6, 7}) {
        // The count 7 encodes the mixed case rather than a seventh channel.
        const bool mixed = channels == 7;  // six channels, the fourth of another type
        const int count = mixed ? 6 : channels;
        WeightingFilter plain[6], lanes[6];
        for (int k = 0; k < 6; ++k) {
          // The odd channel's type is picked to differ from the loop's type: Leq(C) when the loop
          // is on Leq(B), Leq(B) otherwise.
          const int other = type == WeightingFilter::kLeqB ? WeightingFilter::kLeqC : WeightingFilter::kLeqB;
          const int designed = mixed && k == 3 ? other : type;
          plain[k].Design(designed, rate);
          lanes[k].Design(designed, rate);
        }
        // Channel 5 gets history. When count is under 6, ProcessChannels must reset it, which the
        // comparison with a fresh filter below checks.
        plain[5].Process(0.25);  // state that a shorter count must clear
        lanes[5].Process(0.25);
        signals::Noise noise(unsigned(type) + 1);
        std::vector<double> input[6], output[6];
        // Blocks of mixed lengths run in sequence on the same filters, so state must carry across
        // block boundaries.
        for (int block : {1, 7, 64, 500, 3}) {
          for (int k = 0; k < 6; ++k) {
            input[k].resize(size_t(block));
            // 7.0 is a sentinel: any channel past count still holding it afterwards was never
            // written.
            output[k].assign(size_t(block), 7.0);
            // Each channel gets its own amplitude, from 0.1 up to 0.85, so swapped channels would
            // show.
            for (double& x : input[k]) x = (0.1 + 0.15 * k) * noise.Next();
          }
          // Only the 7-sample block carries a NaN in channel 0 and a negative infinity at the
          // start of the last active channel.
          if (block == 7) input[0][3] = std::nan(""), input[count - 1][0] = -INFINITY;
          const double* const in[6] = {input[0].data(), input[1].data(), input[2].data(),
                                       input[3].data(), input[4].data(), input[5].data()};
          double* const out[6] = {output[0].data(), output[1].data(), output[2].data(),
                                  output[3].data(), output[4].data(), output[5].data()};
          WeightingFilter::ProcessChannels(lanes, in, out, block, count);
          for (int k = 0; k < 6; ++k) {
            SCOPED_TRACE(testing::Message() << "type " << type << " at " << rate << " Hz, " << channels
                                            << " channels, channel " << k << ", block " << block);
            for (int i = 0; i < block; ++i) {
              if (k >= count) {
                ASSERT_EQ(output[k][size_t(i)], 7.0);
                continue;
              }
              // The plain filter runs one sample at a time in the same order, so its state
              // advances in step with the block path across all blocks.
              const double expected = plain[k].Process(input[k][size_t(i)]);
              // Once a non-finite sample enters, only NaN-ness is compared, since NaN never equals
              // itself.
              if (std::isnan(expected)) {
                ASSERT_TRUE(std::isnan(output[k][size_t(i)]));
              } else if (mixed || type == WeightingFilter::kNone) {
                // Mixed channels and no weighting run Process itself, so results must match bit
                // for bit. Same-type lanes only match within rounding.
                ASSERT_EQ(output[k][size_t(i)], expected);
              } else {
                ASSERT_NEAR(output[k][size_t(i)], expected, kRounding);
              }
            }
            if (k >= count) {
              WeightingFilter fresh;
              fresh.Design(type, rate);
              // A skipped channel's filter must behave like a freshly designed one for the next 50
              // samples.
              ASSERT_EQ(Output(lanes[k], 50), Output(fresh, 50));
            }
          }
        }
      }
    }
  }
}

}  // namespace
