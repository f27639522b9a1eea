/*
 * Checks the speech-feature modules against hand-built signals with known answers, and against a
 * plain, one-value-at-a-time rewrite of all seven features on the same transform. Each module
 * lives in a caller-provided memory block. It is sized by GetMemSize, set up by Init and fed
 * fixed-length sub-frames through Process: 256 samples for energy and zero-crossing, 512 for
 * slope, 1024 for flux. GetValue reads the feature value. The plain rewrite keeps the same ring
 * buffers, so both must be fed the same frames in the same order and read at the same points.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "engine/dialog/CallerMemory.h"
#include "engine/dialog/EnergyFeatures.h"
#include "engine/dialog/FFT.h"
#include "engine/dialog/FloatVector.h"
#include "engine/dialog/SpectralFeatures.h"
#include "engine/dialog/ZeroCrossingFeatures.h"

namespace {

// One feature module in its own aligned memory.
template <class Feature>
struct Module
{
  AlignedBlock block;
  // Init must report 0 here, or every later Push and Value would run on a state that was never set
  // up.
  Module()
  {
    block.Allocate(Feature::GetMemSize());
    EXPECT_EQ(Feature::Init(block.Data(), block.Size()), 0);
  }
  // Views the block as the feature's state struct, so tests can read or preset fields such as ring
  // buffers and the sign state.
  Feature& State() { return *InCallerMemory<Feature>(block.Data()); }
  // Passes the vector's own length, so a wrong-sized vector reaches Process and fails the
  // assertion instead of being cut to size.
  void Push(const std::vector<float>& x) { ASSERT_EQ(Feature::Process(block.Data(), x.data(), int(x.size())), 0); }
  float Value() { return Feature::GetValue(block.Data()); }
};

// 256 samples starting and ending positive with exactly `crossings` sign changes (even, <= 128).
std::vector<float> CrossingSubFrame(int crossings)
{
  std::vector<float> x(256);
  // The sign is the parity of round((i * crossings) / 256). For crossings = 16 it flips every 16
  // samples, first at i = 8, and the parity climbs from 0 to 16, so there are 16 changes and the
  // last sample is positive.
  for (int i = 0; i < 256; ++i) x[i] = ((i * crossings + 128) / 256) % 2 == 0 ? 1000.0f : -1000.0f;
  return x;
}

std::vector<float> Noise(int n, float amplitude, std::mt19937& random)
{
  std::uniform_real_distribution<float> uniform(-amplitude, amplitude);
  std::vector<float> x(n);
  for (float& v : x) v = uniform(random);
  return x;
}

// `start` continues the sample count, so frames built with start = frame * n join into one
// unbroken sinusoid.
std::vector<float> Tone(int n, float amplitude, double cyclesPerSample, int start = 0)
{
  std::vector<float> x(n);
  for (int i = 0; i < n; ++i) x[i] = amplitude * float(std::sin(2.0 * M_PI * cyclesPerSample * (start + i)));
  return x;
}

// Lengths that end in every kind of tail: none, whole vectors of four, single values.
TEST(FloatVector, SumsAndLargestMagnitudeOverEveryTail)
{
  std::mt19937 random(9);
  std::uniform_real_distribution<float> uniform(-3.0f, 3.0f);
  // Lengths of 0 to 3 have only a scalar tail, 4, 16 and 256 are whole groups of four, and the
  // rest mix both.
  for (int n : {0, 1, 3, 4, 7, 15, 16, 17, 20, 35, 256, 1027}) {
    std::vector<float> x(static_cast<size_t>(n), 0.0f);
    for (float& v : x) v = uniform(random);
    if (n > 5) x[5] = std::nanf("");  // passed over by the maximum
    // The 0.5 passed to LargestMagnitude is the starting value, so the reference also starts at
    // 0.5 and only magnitudes above it count.
    float largest = 0.5f;
    for (int i = 0; i < n; ++i)
      if (i != 5) largest = std::max(largest, std::fabs(x[size_t(i)]));
    EXPECT_EQ(LargestMagnitude(x.data(), n, 0.5f), largest) << n;
    // The NaN is cleared before the sums, which would otherwise become NaN too.
    if (n > 5) x[5] = 0.0f;
    double sum = 0.0, squares = 0.0, deviations = 0.0;
    for (float v : x) {
      sum += v;
      squares += double(v) * v;
      deviations += (v - 0.25) * (v - 0.25);
    }
    // Sums are taken in float with four-lane partial sums, so the tolerance grows with the sum of
    // squares rather than being fixed.
    EXPECT_NEAR(Sum(x.data(), n), sum, 1e-5 * (1.0 + squares)) << n;
    EXPECT_NEAR(SumOfSquares(x.data(), n), squares, 1e-5 * (1.0 + squares)) << n;
    EXPECT_NEAR(SumOfSquaredDeviations(x.data(), n, 0.25f), deviations, 1e-5 * (1.0 + squares)) << n;
  }
}

TEST(ZeroCrossingFeatures, CountsSignChangesOnly)
{
  Module<ZeroCrossingSkewFeature> skew;
  std::vector<float> x(256, 0.0f);
  x[0] = 1.0f;
  x[2] = -1.0f;    // counts
  x[5] = 1.0f;     // counts; the zeros between never switch
  x[255] = -2.0f;  // counts and leaves the state negative
  skew.Push(x);
  // The first sample leaves the positive starting state alone, and the zeros carry whichever sign
  // came before, so exactly three crossings are counted.
  EXPECT_EQ(skew.State().mCounts[0], 3.0f);
  std::vector<float> positive(256, 0.0f);
  positive[10] = 3.0f;  // the state carried over: this is a crossing
  skew.Push(positive);
  // Slot 1 is the second sub-frame's count; without the carried negative state its lone positive
  // value would count zero.
  EXPECT_EQ(skew.State().mCounts[1], 1.0f);
}

TEST(ZeroCrossingFeatures, NoiseCountsAsTheSignStateSays)
{
  Module<ZeroCrossingMedianFeature> median;
  std::mt19937 random(12);
  // Mirrors the module's sign state: 0 means last seen non-negative, 1 negative, and it carries
  // over between frames.
  int state = 0;
  for (int frame = 0; frame < 40; ++frame) {
    auto x = Noise(256, 1000.0f, random);
    if (frame % 3 == 1) x[7] = x[100] = 0.0f;  // zeros hold the state
    int expected = 0;
    for (float v : x) {
      if ((state == 0 && v < 0.0f) || (state == 1 && v > 0.0f)) {
        state = 1 - state;
        ++expected;
      }
    }
    median.Push(x);
    // The count ring has 128 slots written in order, so after 40 frames slot frame % 128 is the
    // current one.
    ASSERT_EQ(median.State().mCounts[frame % 128], float(expected)) << frame;
    ASSERT_EQ(median.State().mNegative, state) << frame;
  }
}

TEST(ZeroCrossingFeatures, ConstantSignalGivesZeroValues)
{
  Module<ZeroCrossingMedianFeature> median;
  Module<ZeroCrossingSkewFeature> skew;
  const std::vector<float> constant(256, 5000.0f);
  for (int i = 0; i < 128; ++i) {
    median.Push(constant);
    skew.Push(constant);
  }
  EXPECT_EQ(median.Value(), 0.0f);
  EXPECT_EQ(skew.Value(), 0.0f);
}

TEST(ZeroCrossingFeatures, SquareWavesGiveMedianRatioAndSkewness)
{
  Module<ZeroCrossingMedianFeature> median;
  Module<ZeroCrossingSkewFeature> skew;
  // 120 sub-frames with 16 crossings, 8 with 64: mean 19, median 16, m2 135, m3 5670.
  for (int i = 0; i < 128; ++i) {
    // Every 16th sub-frame (i % 16 == 3) has 64 crossings, giving 8 such sub-frames out of 128.
    const auto x = CrossingSubFrame(i % 16 == 3 ? 64 : 16);
    median.Push(x);
    skew.Push(x);
  }
  EXPECT_NEAR(median.Value(), 16.0 / 19.0, 1e-6);
  // Skewness is m3 / m2^1.5. Deviations are -3 for 120 sub-frames and 45 for 8, so m2 = (120*9 +
  // 8*2025)/128 = 135 and m3 = (120*(-27) + 8*91125)/128 = 5670.
  EXPECT_NEAR(skew.Value(), 5670.0 / (135.0 * std::sqrt(135.0)), 1e-4);
}

TEST(EnergyDipFeature, CountsFallsBelowAQuarterOfTheMean)
{
  Module<EnergyDipFeature> gated, steady;
  // At 0.0625 cycles per sample a 256-sample sub-frame holds 16 whole cycles, so every tone
  // sub-frame has the same energy.
  const auto tone = Tone(256, 8000.0f, 0.0625);
  const std::vector<float> silence(256, 0.0f);
  // 16 bursts of four sub-frames on, four off.
  for (int i = 0; i < 128; ++i) {
    gated.Push(i % 8 < 4 ? tone : silence);
    steady.Push(tone);
  }
  // The mean is half the tone energy, and silence is below a quarter of it. Each of the 16
  // on-to-off steps counts one dip, while off-to-off steps do not, because the sub-frame before
  // must itself be above a quarter of the mean.
  EXPECT_EQ(gated.Value(), 16.0f);
  EXPECT_EQ(steady.Value(), 0.0f);
}

// White noise whose amplitude is switched on and off every 8 sub-frames (a 4 Hz rhythm).
struct PeriodicityCase
{
  const char* what;
  bool modulated;
};

TEST(PeriodicityFeatures, ModulatedNoiseIsPeriodicSteadyNoiseIsNot)
{
  for (const PeriodicityCase c : {PeriodicityCase{"modulated", true}, PeriodicityCase{"steady", false}}) {
    Module<EnvelopePeriodicityFeature> envelope;
    Module<EnergyPeriodicityFeature> energy;
    std::mt19937 random(11);
    float envelopeValue = 0.0f, energyValue = 0.0f;
    // Eight decisions' worth (256 sub-frames) so that the energy history is full too.
    for (int i = 0; i < 256; ++i) {
      // Amplitude alternates every 8 sub-frames, giving a period of 16 sub-frames, which falls
      // inside the lags both features search.
      const float amplitude = c.modulated && (i / 8) % 2 == 1 ? 300.0f : 3000.0f;
      const auto x = Noise(256, amplitude, random);
      envelope.Push(x);
      energy.Push(x);
      // Reads a value every 32 sub-frames once the 128-slot rings are full, the same cadence at
      // which the energy feature shifts 32 sub-frames into its history.
      if (i % 32 == 31 && i >= 127) {
        envelopeValue = envelope.Value();
        energyValue = energy.Value();
      }
    }
    if (c.modulated) {
      EXPECT_GT(envelopeValue, 0.6f) << c.what;
      EXPECT_GT(energyValue, 0.6f) << c.what;
    } else {
      EXPECT_LT(envelopeValue, 0.45f) << c.what;
      EXPECT_LT(energyValue, 0.45f) << c.what;
    }
  }
}

TEST(PeriodicityFeatures, SilenceGivesZero)
{
  Module<EnvelopePeriodicityFeature> envelope;
  Module<EnergyPeriodicityFeature> energy;
  const std::vector<float> silence(256, 0.0f);
  for (int i = 0; i < 128; ++i) {
    envelope.Push(silence);
    energy.Push(silence);
  }
  EXPECT_EQ(envelope.Value(), 0.0f);
  EXPECT_EQ(energy.Value(), 0.0f);
}

TEST(SpectralSlopeFeature, WhiteIsFlatPinkFalls)
{
  std::mt19937 random(5);
  Module<SpectralSlopeFeature> white, pink;
  // Three one-pole low-passes plus a direct term tilt the white noise downward in frequency.
  double b0 = 0, b1 = 0, b2 = 0;
  for (int frame = 0; frame < 64; ++frame) {
    const auto noise = Noise(512, 3000.0f, random);
    std::vector<float> filtered(512);
    for (int i = 0; i < 512; ++i) {
      b0 = 0.99765 * b0 + noise[i] * 0.0990460;
      b1 = 0.96300 * b1 + noise[i] * 0.2965164;
      b2 = 0.57000 * b2 + noise[i] * 1.0526913;
      filtered[i] = float(b0 + b1 + b2 + noise[i] * 0.1848);
    }
    white.Push(noise);
    pink.Push(filtered);
  }
  double whiteMean = 0, pinkMean = 0;
  for (int i = 0; i < 64; ++i) {
    // With 64 pushes the 64-slot slope ring holds one slope per frame, in order.
    whiteMean += white.State().mSlopes[i] / 64.0;
    pinkMean += pink.State().mSlopes[i] / 64.0;
  }
  EXPECT_NEAR(whiteMean, 0.0, 0.005);
  EXPECT_LT(pinkMean, -0.02);
}

TEST(SpectralSlopeFeature, QuietSubFramesPushAFlatSlope)
{
  Module<SpectralSlopeFeature> slope;
  std::vector<float> atThreshold(512), below(512);
  for (int i = 0; i < 512; ++i) {
    // 512 samples of magnitude 10 sum to 5120, which is not below the threshold, so this sub-frame
    // is analysed.
    atThreshold[i] = i % 2 ? 10.0f : -10.0f;  // sum of magnitudes exactly 5120
    below[i] = i % 2 ? 9.99f : -9.99f;
  }
  // 512 * 9.99 = 5114.88, below 5120, so a zero slope is pushed.
  slope.Push(below);
  EXPECT_EQ(slope.State().mSlopes[0], 0.0f);
  // The peak ring starts at 32768 in every slot, and a quiet sub-frame neither writes nor advances
  // it.
  EXPECT_EQ(slope.State().mPeaks[0], 32768.0f) << "a quiet sub-frame leaves the peaks alone";
  slope.Push(atThreshold);
  // Alternating signs put all the energy at the highest bin, so the fitted line rises.
  EXPECT_GT(slope.State().mSlopes[1], 0.0f) << "energy at the top of the spectrum rises";
  EXPECT_EQ(slope.State().mPeaks[0], 10.0f);
}

TEST(SpectralFluxFeature, SteadyToneChangesLessThanNoise)
{
  std::mt19937 random(9);
  Module<SpectralFluxFeature> tone, noise, silence;
  for (int frame = 0; frame < 32; ++frame) {
    // Each frame continues the tone's phase from the last one, so the spectra change only through
    // windowing.
    tone.Push(Tone(1024, 8000.0f, 0.05, frame * 1024));
    noise.Push(Noise(1024, 8000.0f, random));
    silence.Push(std::vector<float>(1024, 0.0f));
  }
  // Requires a margin of 2 in the log-flux value, not just an ordering.
  EXPECT_LT(tone.Value() + 2.0f, noise.Value());
  EXPECT_EQ(silence.Value(), 0.0f);
}

// The detector feeds the two energy modules and the two zero-crossing modules one sub-frame
// together: their states end up byte for byte as separate Process calls leave them, also when
// the two sign states were set apart beforehand.
TEST(SpeechFeatures, PairedModulesTakeSubFramesAsTheirOwnCallsDo)
{
  Module<EnergyPeriodicityFeature> periodicity, periodicityAlone;
  Module<EnergyDipFeature> dips, dipsAlone;
  Module<ZeroCrossingMedianFeature> median, medianAlone;
  Module<ZeroCrossingSkewFeature> skew, skewAlone;
  // The skew modules keep the sign state from Init while both median modules start negative, so
  // the paired and single calls are compared on differing sign states.
  median.State().mNegative = medianAlone.State().mNegative = 1;  // apart for the first sub-frames
  std::mt19937 random(11);
  for (int f = 0; f < 40; ++f) {
    std::vector<float> x = Noise(256, 3000.0f, random);
    // Zeros every 9 samples, starting at a different offset each frame, test that zeros hold the
    // sign state in both paths.
    for (int i = f % 5; i < 256; i += 9) x[size_t(i)] = 0.0f;
    ASSERT_EQ(ProcessEnergyFeatures(periodicity.block.Data(), dips.block.Data(), x.data(), 256), 0);
    ASSERT_EQ(ProcessZeroCrossingFeatures(median.block.Data(), skew.block.Data(), x.data(), 256), 0);
    periodicityAlone.Push(x);
    dipsAlone.Push(x);
    medianAlone.Push(x);
    skewAlone.Push(x);
  }
  // memcmp compares every byte of the state structs, ring positions and sign states included, not
  // just feature values.
  EXPECT_EQ(std::memcmp(&periodicity.State(), &periodicityAlone.State(), sizeof(EnergyPeriodicityFeature)), 0);
  EXPECT_EQ(std::memcmp(&dips.State(), &dipsAlone.State(), sizeof(EnergyDipFeature)), 0);
  EXPECT_EQ(std::memcmp(&median.State(), &medianAlone.State(), sizeof(ZeroCrossingMedianFeature)), 0);
  EXPECT_EQ(std::memcmp(&skew.State(), &skewAlone.State(), sizeof(ZeroCrossingSkewFeature)), 0);
  const std::vector<float> x(512, 1.0f);
  // The paired calls accept only 256-sample sub-frames, and 512 is refused with -1.
  EXPECT_EQ(ProcessEnergyFeatures(periodicity.block.Data(), dips.block.Data(), x.data(), 512), -1);
  EXPECT_EQ(ProcessZeroCrossingFeatures(median.block.Data(), skew.block.Data(), x.data(), 512), -1);
}

TEST(SpeechFeatures, RefuseWrongSubFrameLengths)
{
  Module<SpectralFluxFeature> flux;
  Module<EnergyDipFeature> dips;
  std::vector<float> x(2048, 1.0f);
  // The flux module takes 1024-sample frames only.
  EXPECT_EQ(SpectralFluxFeature::Process(flux.block.Data(), x.data(), 2048), -1);
  EXPECT_EQ(EnergyDipFeature::Process(dips.block.Data(), x.data(), 512), -1);
  // A refused sub-frame leaves the ring position where it was.
  EXPECT_EQ(dips.State().mPos, 0);
  // A block one byte short of GetMemSize is refused by Init.
  EXPECT_EQ(EnergyDipFeature::Init(dips.block.Data(), EnergyDipFeature::GetMemSize() - 1), -1);
}

// The seven features written out plainly, one value at a time with sequential sums, on the same
// transform; the modules may differ from them by the rounding of their four-lane sums only.
struct PlainFeatures
{
  // Ring buffers sized like the modules' own: 64 slopes, 16 slope peaks starting at 32768, and 128
  // per-sub-frame energies, variances and counts.
  std::vector<float> slopes = std::vector<float>(64, 0.0f), peaks = std::vector<float>(16, 32768.0f);
  // history holds the 128 sub-frame energies older than those in the energies ring.
  std::vector<float> energies = std::vector<float>(128, 0.0f), history = std::vector<float>(128, 0.0f);
  std::vector<float> variances = std::vector<float>(128, 0.0f);
  // previous and beforePrevious keep the last two decisions' envelope autocorrelations for
  // smoothing.
  std::vector<float> previous = std::vector<float>(128, 0.0f), beforePrevious = std::vector<float>(128, 0.0f);
  std::vector<float> fluxes = std::vector<float>(32, 0.0f), magnitudes = std::vector<float>(512, 0.0f);
  std::vector<float> counts = std::vector<float>(128, 0.0f);
  // subPos is shared by energies, variances and counts, which always advance together.
  int slopePos = 0, peakPos = 0, subPos = 0, fluxPos = 0, negative = 0;

  // Samples the window at mid-sample points, i + 0.5.
  static float Hamming(int i, int n) { return float(0.54 - 0.46 * std::cos(2.0 * M_PI * (i + 0.5) / n)); }

  void Slope(const float* x)
  {
    // peak starts at 1, so the normalising divisor is never below 1.
    float absolute = 0.0f, sum = 0.0f, peak = 1.0f;
    for (int i = 0; i < 512; ++i) {
      absolute += std::fabs(x[i]);
      sum += x[i];
      peak = std::max(peak, std::fabs(x[i]));
    }
    float slope = 0.0f;
    // Written as !(absolute < 5120) so that a NaN sum also takes the analysed branch.
    if (!(absolute < 5120.0f)) {
      const float mean = sum * (1.0f / 512);
      peaks[size_t(peakPos)] = peak;
      peakPos = (peakPos + 1) % 16;
      float norm = 1.0f;
      // Normalises by the largest peak among the last 16 analysed sub-frames, with 1 as the floor.
      for (float p : peaks) norm = std::max(norm, p);
      std::vector<float> re(512), im(512, 0.0f);
      for (int i = 0; i < 512; ++i) re[size_t(i)] = Hamming(i, 512) * (x[i] - mean) / norm;
      FFT(re.data(), im.data(), 512);
      float sumY = 0.0f, sumKY = 0.0f, sumK = 0.0f;
      for (int k = 0; k < 256; ++k) {
        const float power = re[size_t(k)] * re[size_t(k)] + im[size_t(k)] * im[size_t(k)];
        // Zero-power bins count as -120 dB instead of taking the log of zero.
        const float y = power > 0.0f ? 10.0f * std::log10(power) : -120.0f;
        sumY += y;
        sumKY += float(k) * y;
        sumK += float(k);
      }
      // This is a least-squares slope of dB against bin index. For k = 0..255, 256*sum(k^2) - (sum
      // k)^2 = 256*5559680 - 32640^2 = 357908480.
      slope = (256.0f * sumKY - sumY * sumK) / 357908480.0f;
    }
    slopes[size_t(slopePos)] = slope;
    slopePos = (slopePos + 1) % 64;
  }

  void SubFrame(const float* x)
  {
    float squares = 0.0f, sum = 0.0f, deviations = 0.0f;
    for (int i = 0; i < 256; ++i) {
      squares += x[i] * x[i];
      sum += x[i];
    }
    const float mean = sum * (1.0f / 256);
    for (int i = 0; i < 256; ++i) deviations += (x[i] - mean) * (x[i] - mean);
    int count = 0;
    for (int i = 0; i < 256; ++i) {
      // Zeros leave the sign state as it is, so only a strict change of sign counts.
      if ((negative == 0 && x[i] < 0.0f) || (negative == 1 && x[i] > 0.0f)) {
        negative = 1 - negative;
        ++count;
      }
    }
    energies[size_t(subPos)] = squares * (1.0f / 256);
    variances[size_t(subPos)] = deviations * (1.0f / 256);
    counts[size_t(subPos)] = float(count);
    subPos = (subPos + 1) % 128;
  }

  void Flux(const float* x)
  {
    float peak = 1.0f;
    // Scales the frame to its own peak, again with 1 as the floor.
    for (int i = 0; i < 1024; ++i) peak = std::max(peak, std::fabs(x[i]));
    std::vector<float> re(1024), im(1024, 0.0f);
    for (int i = 0; i < 1024; ++i) re[size_t(i)] = x[i] / peak * Hamming(i, 1024);
    FFT(re.data(), im.data(), 1024);
    std::vector<float> magnitude(512);
    float energy = 0.0f;
    for (size_t k = 0; k < 512; ++k) {
      const float power = re[k] * re[k] + im[k] * im[k];
      magnitude[k] = power > 0.0f ? std::sqrt(power) : 0.0f;
      // The energy adds both the current and the previous frame's magnitudes, so a change from
      // silence to sound still gives a nonzero norm.
      energy += magnitude[k] * magnitude[k] + magnitudes[k] * magnitudes[k];
    }
    energy *= 1.0f / 1024;
    // If both spectra are all zero the norm falls back to 1 and the flux is 0, as the silence test
    // expects.
    const float norm = energy > 0.0f ? std::sqrt(energy) : 1.0f;
    float flux = 0.0f;
    // Only bins 7 to 499 enter the flux, leaving out the lowest and highest bins.
    for (size_t k = 7; k <= 499; ++k)
      flux += ((magnitude[k] - magnitudes[k]) / norm) * ((magnitude[k] - magnitudes[k]) / norm);
    // On the first frame `magnitudes` is all zeros, so that flux compares against silence.
    magnitudes = magnitude;
    fluxes[size_t(fluxPos)] = flux;
    fluxPos = (fluxPos + 1) % 32;
  }

  // The order here is the one the test uses for the modules: two 512-sample slopes, four
  // 256-sample sub-frames, then one flux over the whole 1024 samples.
  void Frame(const float* frame)
  {
    Slope(frame);
    Slope(frame + 512);
    for (int i = 0; i < 1024; i += 256) SubFrame(frame + i);
    Flux(frame);
  }

  static float Mean(const std::vector<float>& values)
  {
    float sum = 0.0f;
    for (float v : values) sum += v;
    return sum * (1.0f / float(values.size()));
  }

  // Autocorrelation (times n) of `values` zero-padded to n points, by two forward transforms.
  static std::vector<float> Autocorrelation(std::vector<float> re, int n)
  {
    // Padding to twice the series length keeps the circular correlation from wrapping one end onto
    // the other.
    re.resize(size_t(n), 0.0f);
    std::vector<float> im(size_t(n), 0.0f);
    FFT(re.data(), im.data(), n);
    for (size_t k = 0; k < size_t(n); ++k) {
      re[k] = re[k] * re[k] + im[k] * im[k];
      im[k] = 0.0f;
    }
    // The squared magnitudes form a real, even spectrum, so a second forward transform gives the
    // autocorrelation times n, as an inverse would.
    FFT(re.data(), im.data(), n);
    return re;
  }

  // Values in feature-vector slots: flux, slope, dips, skew, median ratio, envelope, energy.
  void Values(float value[7])
  {
    const float fluxMean = Mean(fluxes);
    value[0] = fluxMean > 0.0f ? float(std::log(double(fluxMean))) : 0.0f;

    const float slopeMean = Mean(slopes);
    float cubes = 0.0f;
    for (float s : slopes) cubes += (s - slopeMean) * (s - slopeMean) * (s - slopeMean);
    const float m3 = cubes * (1.0f / 64);
    // The slope feature is the log of the magnitude of the third central moment, not normalised by
    // the variance.
    value[1] = m3 == 0.0f ? 0.0f : float(std::log(std::fabs(double(m3))));

    const float energyMean = Mean(energies);
    int dips = 0;
    for (size_t k = 1; k < 128; ++k) dips += energyMean > 4.0f * energies[k] && 4.0f * energies[k - 1] > energyMean;
    value[2] = float(dips);

    const float countMean = Mean(counts);
    float c2 = 0.0f, c3 = 0.0f;
    for (float c : counts) {
      c2 += (c - countMean) * (c - countMean);
      c3 += (c - countMean) * (c - countMean) * (c - countMean);
    }
    c2 *= 1.0f / 128;
    c3 *= 1.0f / 128;
    // The skewness is 0 when the third moment is zero or the variance is not positive.
    value[3] = c3 == 0.0f || !(c2 > 0.0f) ? 0.0f : c3 / (c2 * std::sqrt(c2));
    std::vector<float> sorted = counts;
    std::sort(sorted.begin(), sorted.end(), std::greater<float>());
    // Sorted descending, elements 63 and 64 are the middle pair of 128, and their mean is the
    // median.
    value[4] = countMean != 0.0f ? (sorted[63] + sorted[64]) * 0.5f / countMean : 0.0f;

    value[5] = 0.0f;
    const float varianceMean = Mean(variances);
    if (varianceMean > 0.0f) {
      float normalised = 0.0f;
      for (float v : variances) normalised += v / varianceMean;
      normalised *= 1.0f / 128;
      std::vector<float> series(128);
      // Starting at subPos reads the ring from oldest to newest; the normalised mean, about 1, is
      // removed from each term.
      for (size_t j = 0; j < 128; ++j) series[j] = variances[(size_t(subPos) + j) % 128] / varianceMean - normalised;
      const auto r = Autocorrelation(series, 256);
      std::vector<float> smoothed(128);
      // Adds the previous two decisions' autocorrelations with weights 0.5 and 0.25. Values thus
      // changes state and must be called once per decision, in step with the modules.
      for (size_t i = 0; i < 128; ++i) smoothed[i] = r[i] + 0.5f * previous[i] + 0.25f * beforePrevious[i];
      beforePrevious = previous;
      previous.assign(r.begin(), r.begin() + 128);
      // The peak is searched from lag 10 upward and clipped at 0, so a series with no positive
      // correlation gives 0.
      const float peak = std::max(0.0f, *std::max_element(smoothed.begin() + 10, smoothed.end()));
      value[5] = smoothed[0] != 0.0f ? peak / smoothed[0] : 0.0f;
    }

    float total = 0.0f;
    for (float e : energies) total += e;
    for (float h : history) total += h;
    const float mean = total * (1.0f / 256);
    std::vector<float> series(256);
    // history forms the first half and the ring the second, both in time order, giving 256
    // sub-frames.
    for (size_t j = 0; j < 128; ++j) series[j] = history[j] - mean;
    for (size_t j = 0; j < 128; ++j) series[128 + j] = energies[(size_t(subPos) + j) % 128] - mean;
    // Drops the 32 oldest history values and appends the ring's 32 oldest. Read every 32
    // sub-frames, those are the ones to be overwritten next, so history always precedes the ring.
    history.erase(history.begin(), history.begin() + 32);
    for (size_t j = 0; j < 32; ++j) history.push_back(energies[(size_t(subPos) + j) % 128]);
    const auto r = Autocorrelation(series, 512);
    // Lags 30 to 255 of the 512-point padded correlation are searched.
    const float peak = std::max(0.0f, *std::max_element(r.begin() + 30, r.begin() + 256));
    value[6] = r[0] > 0.0f ? peak / r[0] : 0.0f;
  }
};

TEST(SpeechFeatures, MatchTheirPlainForms)
{
  Module<SpectralFluxFeature> flux;
  Module<SpectralSlopeFeature> slope;
  Module<EnergyDipFeature> dips;
  Module<ZeroCrossingSkewFeature> skew;
  Module<ZeroCrossingMedianFeature> median;
  Module<EnvelopePeriodicityFeature> envelope;
  Module<EnergyPeriodicityFeature> energy;
  PlainFeatures plain;
  std::mt19937 random(21);
  std::normal_distribution<float> gauss(0.0f, 1.0f);
  // Syllable-like bursts: noise and a gliding tone under a 3 Hz envelope, with silent gaps
  // (exact zeros) and quiet stretches below the slope's threshold.
  double phase = 0.0;
  std::vector<float> frame(1024);
  // 96 frames give decisions at frames 31, 39, ..., 95. The first comes when 128 sub-frames, 64
  // slopes and 32 fluxes have filled every ring.
  for (int f = 0; f < 96; ++f) {
    for (int i = 0; i < 1024; ++i) {
      const long n = long(f) * 1024 + i;
      const double t = n / 16000.0;
      const double envelope = std::max(0.0, std::sin(2.0 * M_PI * 3.0 * t + 0.3 * std::sin(t)));
      phase += 2.0 * M_PI * (300.0 + 150.0 * std::sin(2.0 * M_PI * 0.7 * t)) / 16000.0;
      float x = float(envelope * (6000.0 * std::sin(phase) + 1500.0 * gauss(random)));
      // Stretches of exact zeros 3000 samples long, one in every 11.
      if ((n / 3000) % 11 == 5) x = 0.0f;
      // Stretches 2048 samples long with small rounded noise. Their magnitude sum over 512 samples
      // stays below 5120, so the slope path takes its quiet branch.
      if ((n / 2048) % 13 == 7) x = std::round(gauss(random) * 4.0f);
      frame[size_t(i)] = x;
    }
    plain.Frame(frame.data());
    for (int i = 0; i < 1024; i += 512)
      ASSERT_EQ(SpectralSlopeFeature::Process(slope.block.Data(), &frame[size_t(i)], 512), 0);
    for (int i = 0; i < 1024; i += 256) {
      const std::vector<float> sub(frame.begin() + i, frame.begin() + i + 256);
      energy.Push(sub);
      dips.Push(sub);
      envelope.Push(sub);
      median.Push(sub);
      skew.Push(sub);
    }
    flux.Push(frame);
    // One decision every 8 frames is 32 sub-frames, the step the energy history assumes.
    if (f % 8 != 7 || f < 31) continue;
    float expected[7];
    plain.Values(expected);
    const float got[7] = {flux.Value(),   slope.Value(),    dips.Value(),  skew.Value(),
                          median.Value(), envelope.Value(), energy.Value()};
    // The tolerance is relative for values above 1 in magnitude and absolute 1e-4 below that.
    for (int k = 0; k < 7; ++k)
      EXPECT_NEAR(got[k], expected[k], 1e-4 * std::max(1.0f, std::fabs(expected[k]))) << "frame " << f << " slot " << k;
  }
}

}  // namespace
