#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "CallerMemory.h"
#include "EnergyFeatures.h"
#include "SpectralFeatures.h"
#include "ZeroCrossingFeatures.h"

namespace {

// One feature module in its own aligned memory.
template <class Feature>
struct Module
{
    AlignedBlock block;
    Module()
    {
        block.Allocate(Feature::GetMemSize());
        EXPECT_EQ(Feature::Init(block.Data(), block.Size()), 0);
    }
    Feature& State() { return *InCallerMemory<Feature>(block.Data()); }
    void Push(const std::vector<float>& x) { ASSERT_EQ(Feature::Process(block.Data(), x.data(), int(x.size())), 0); }
    float Value() { return Feature::GetValue(block.Data()); }
};

// 256 samples starting and ending positive with exactly `crossings` sign changes (even, <= 128).
std::vector<float> CrossingSubFrame(int crossings)
{
    std::vector<float> x(256);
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

std::vector<float> Tone(int n, float amplitude, double cyclesPerSample, int start = 0)
{
    std::vector<float> x(n);
    for (int i = 0; i < n; ++i) x[i] = amplitude * float(std::sin(2.0 * M_PI * cyclesPerSample * (start + i)));
    return x;
}

TEST(ZeroCrossingFeatures, CountsSignChangesOnly)
{
    Module<ZeroCrossingSkewFeature> skew;
    std::vector<float> x(256, 0.0f);
    x[0] = 1.0f;
    x[2] = -1.0f; // counts
    x[5] = 1.0f;  // counts; the zeros between never switch
    x[255] = -2.0f; // counts and leaves the state negative
    skew.Push(x);
    EXPECT_EQ(skew.State().mCounts[0], 3.0f);
    std::vector<float> positive(256, 0.0f);
    positive[10] = 3.0f; // the state carried over: this is a crossing
    skew.Push(positive);
    EXPECT_EQ(skew.State().mCounts[1], 1.0f);
}

TEST(ZeroCrossingFeatures, NoiseCountsAsTheSignStateSays)
{
    Module<ZeroCrossingMedianFeature> median;
    std::mt19937 random(12);
    int state = 0;
    for (int frame = 0; frame < 40; ++frame) {
        auto x = Noise(256, 1000.0f, random);
        if (frame % 3 == 1) x[7] = x[100] = 0.0f; // zeros hold the state
        int expected = 0;
        for (float v : x) {
            if ((state == 0 && v < 0.0f) || (state == 1 && v > 0.0f)) {
                state = 1 - state;
                ++expected;
            }
        }
        median.Push(x);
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
        const auto x = CrossingSubFrame(i % 16 == 3 ? 64 : 16);
        median.Push(x);
        skew.Push(x);
    }
    EXPECT_NEAR(median.Value(), 16.0 / 19.0, 1e-6);
    EXPECT_NEAR(skew.Value(), 5670.0 / (135.0 * std::sqrt(135.0)), 1e-4);
}

TEST(EnergyDipFeature, CountsFallsBelowAQuarterOfTheMean)
{
    Module<EnergyDipFeature> gated, steady;
    const auto tone = Tone(256, 8000.0f, 0.0625);
    const std::vector<float> silence(256, 0.0f);
    // 16 bursts of four sub-frames on, four off.
    for (int i = 0; i < 128; ++i) {
        gated.Push(i % 8 < 4 ? tone : silence);
        steady.Push(tone);
    }
    EXPECT_EQ(gated.Value(), 16.0f);
    EXPECT_EQ(steady.Value(), 0.0f);
}

// White noise whose amplitude is switched on and off every 8 sub-frames (a 4 Hz rhythm).
struct PeriodicityCase {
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
            const float amplitude = c.modulated && (i / 8) % 2 == 1 ? 300.0f : 3000.0f;
            const auto x = Noise(256, amplitude, random);
            envelope.Push(x);
            energy.Push(x);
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
        atThreshold[i] = i % 2 ? 10.0f : -10.0f; // sum of magnitudes exactly 5120
        below[i] = i % 2 ? 9.99f : -9.99f;
    }
    slope.Push(below);
    EXPECT_EQ(slope.State().mSlopes[0], 0.0f);
    EXPECT_EQ(slope.State().mPeaks[0], 32768.0f) << "a quiet sub-frame leaves the peaks alone";
    slope.Push(atThreshold);
    EXPECT_GT(slope.State().mSlopes[1], 0.0f) << "energy at the top of the spectrum rises";
    EXPECT_EQ(slope.State().mPeaks[0], 10.0f);
}

TEST(SpectralFluxFeature, SteadyToneChangesLessThanNoise)
{
    std::mt19937 random(9);
    Module<SpectralFluxFeature> tone, noise, silence;
    for (int frame = 0; frame < 32; ++frame) {
        tone.Push(Tone(1024, 8000.0f, 0.05, frame * 1024));
        noise.Push(Noise(1024, 8000.0f, random));
        silence.Push(std::vector<float>(1024, 0.0f));
    }
    EXPECT_LT(tone.Value() + 2.0f, noise.Value());
    EXPECT_EQ(silence.Value(), 0.0f);
}

TEST(SpeechFeatures, RefuseWrongSubFrameLengths)
{
    Module<SpectralFluxFeature> flux;
    Module<EnergyDipFeature> dips;
    std::vector<float> x(2048, 1.0f);
    EXPECT_EQ(SpectralFluxFeature::Process(flux.block.Data(), x.data(), 2048), -1);
    EXPECT_EQ(EnergyDipFeature::Process(dips.block.Data(), x.data(), 512), -1);
    EXPECT_EQ(dips.State().mPos, 0);
    EXPECT_EQ(EnergyDipFeature::Init(dips.block.Data(), EnergyDipFeature::GetMemSize() - 1), -1);
}

} // namespace
