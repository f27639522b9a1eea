// The readings of every meter, taken as a GUI takes them, stay within 1e-9 dB of a recorded table,
// and the speech decisions stay identical, on noise, music-like signals, the standard's tone cases
// and speech, in stereo and 5.1. The meters are driven as the audio callback drives them. Faster
// arithmetic may move a reading by rounding only; this is the bound it must keep (the RMS meters'
// vector weighting filters move them by at most 2e-11 dB).
//
// With BRELVO_PRINT_READINGS set, the test prints the table of the readings it measured instead.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/dialog/DialogLoudnessMeter.h"
#include "engine/levels/LevelConversions.h"
#include "engine/levels/RMSMeter.h"
#include "engine/levels/WeightingFilter.h"
#include "engine/loudness/LoudnessMeter.h"
#include "tests/engine/GeneratedAudio.h"
#include "tests/engine/signals.h"

namespace {

constexpr double kRate = 48000.0;
constexpr int kReadEvery = 4800;  // 100 ms, also the dialogue meter's block
constexpr double kBoundDb = 1e-9;

// Frames of up to six channels, produced one at a time.
using Source = std::function<void(double (&)[6])>;

struct Case
{
  const char* name;
  int channels;
  double seconds;
  std::function<Source()> make;
};

Source Noise(int channels)
{
  auto noise = std::make_shared<signals::Noise>(5);
  return [noise, channels](double(&x)[6]) {
    for (int c = 0; c < channels; ++c) x[c] = 0.3 * noise->Next();
  };
}

Source Music(int channels)
{
  auto front = std::make_shared<signals::MusicLike>(kRate, 3);
  auto back = std::make_shared<signals::MusicLike>(kRate, 11);
  return [front, back, channels](double(&x)[6]) {
    double l, r, ls, rs;
    front->Next(l, r);
    back->Next(ls, rs);
    const double all[6] = {l, r, 0.5 * (l + r), 0.3 * (l - r), 0.7 * ls, 0.7 * rs};
    for (int c = 0; c < channels; ++c) x[c] = all[c];
  };
}

// 1 kHz in every channel at the given levels, 20 s each (the standard's tone cases).
Source Tones(int channels, std::vector<double> levelsDb)
{
  auto index = std::make_shared<long>(0);
  return [index, channels, levelsDb](double(&x)[6]) {
    const long n = (*index)++;
    const size_t segment = std::min(levelsDb.size() - 1, size_t(n / long(20 * kRate)));
    const double value =
        signals::DbToAmplitude(levelsDb[segment]) * std::sin(2.0 * signals::kPi * 1000.0 * double(n) / kRate);
    for (int c = 0; c < channels; ++c) x[c] = value;
  };
}

Source Speech(int channels)
{
  const std::vector<float>* speech = &generated::Speech(int(kRate));
  auto index = std::make_shared<size_t>(0);
  return [speech, index, channels](double(&x)[6]) {
    const size_t n = (*index)++;
    const double value = n < speech->size() ? 0.5 * (*speech)[n] : 0.0;
    for (int c = 0; c < channels; ++c) x[c] = c == 3 ? 0.0 : value;
  };
}

const Case kCases[] = {
    {"noise stereo", 2, 20.0, [] { return Noise(2); }},
    {"noise 5.1", 6, 20.0, [] { return Noise(6); }},
    {"music stereo", 2, 30.0, [] { return Music(2); }},
    {"music 5.1", 6, 30.0, [] { return Music(6); }},
    {"tone -23 stereo", 2, 20.0, [] { return Tones(2, {-23.0}); }},
    {"tone -20 then -30 5.1", 6, 40.0,
     [] {
       return Tones(6, {-20.0, -30.0});
     }},
    {"speech stereo", 2, 27.0, [] { return Speech(2); }},
};

// Readings in dB (or LU) with the mean of each reading taken every 100 ms; means of values that
// each keep the bound keep it too.
struct Readings
{
  std::vector<double> values;
  uint64_t decisions = 1469598103934665603ull;  // hash of the speech decision of every block

  void Add(double value) { values.push_back(value); }
};

double Loudness(double power)
{
  return PowerToLoudness(power);
}
double Level(double meanSquare)
{
  return AmplitudeToDb(std::sqrt(meanSquare));
}

// Drives every meter as the audio callback does for one case and returns what a GUI reads.
Readings Measure(const Case& testCase)
{
  const int rmsConfig = testCase.channels == 2 ? RMSMeter::kStereo : RMSMeter::kSixChannels;
  const int layout = testCase.channels == 2 ? MeanSquareWindow::kStereo : MeanSquareWindow::kFivePointOne;
  constexpr int kWeightings = 7;
  std::unique_ptr<RMSMeter[]> rms(new RMSMeter[kWeightings]);
  std::unique_ptr<WeightingFilter[][6]> filters(new WeightingFilter[kWeightings][6]);
  for (int w = 0; w < kWeightings; ++w) {
    rms[w].Init(10.0, 10000.0, kRate);
    rms[w].SetWindowLength(600.0);
    for (WeightingFilter& filter : filters[w]) filter.Design(w, kRate);
  }
  std::unique_ptr<LoudnessMeter> ebu(new LoudnessMeter);
  std::unique_ptr<DialogLoudnessMeter> dial(new DialogLoudnessMeter);
  ebu->Init(kRate);
  dial->Init(kRate, 3000.0);

  double sums[3 + kWeightings] = {};
  int reads = 0;
  int speechBlocks = 0;
  Readings readings;
  Source source = testCase.make();
  const long frames = long(testCase.seconds * kRate);
  constexpr int kChunk = 64;
  static_assert(kReadEvery % kChunk == 0, "reads at the ends of chunks");
  double chunk[6][kChunk];
  int chunkFrames = 0;
  for (long n = 1; n <= frames; ++n) {
    double x[6] = {};
    source(x);
    // The meters take chunks of 64 frames, as from an audio callback (the product's chunks are
    // larger; where a block is cut changes only rounding); every read falls on the end of a chunk.
    for (int k = 0; k < 6; ++k) chunk[k][chunkFrames] = x[k];
    if (++chunkFrames == kChunk || n == frames) {
      const double* const channels[6] = {chunk[0], chunk[1], chunk[2], chunk[3], chunk[4], chunk[5]};
      ebu->ProcessPeakBlock(layout, true, channels, chunkFrames);
      ebu->ProcessLoudnessBlock(layout, true, channels, chunkFrames);
      dial->ProcessPeakBlock(layout, true, channels, chunkFrames);
      dial->ProcessLoudnessBlock(layout, true, channels, chunkFrames);
      for (int w = 0; w < kWeightings; ++w) {
        const int weights = w == 1 ? 1 : w == 5 ? 2 : 0;
        double y[6][kChunk];
        WeightingFilter::ProcessChannels(filters[w], channels, {y[0], y[1], y[2], y[3], y[4], y[5]}, chunkFrames,
                                         RMSMeter::RoutedChannels(rmsConfig));
        rms[w].ProcessTruePeakBlock(rmsConfig, channels, chunkFrames, 1.0);
        rms[w].ProcessRMSBlock(rmsConfig, weights, {y[0], y[1], y[2], y[3], y[4], y[5]}, chunkFrames);
        rms[w].ProcessPeakBlock(rmsConfig, channels, chunkFrames);
      }
      chunkFrames = 0;
    }

    if (n % kReadEvery != 0) continue;
    ++reads;
    sums[0] += Loudness(ebu->mMomentary.mMeanSquare);
    sums[1] += Loudness(ebu->mShortTerm.mMeanSquare);
    sums[2] += Loudness(dial->mShortTerm.mMeanSquare);
    for (int w = 0; w < kWeightings; ++w) sums[3 + w] += Level(rms[w].mMeanSquare);
    const bool speech = dial->mGate.mSpeechBlockCount != speechBlocks;
    speechBlocks = dial->mGate.mSpeechBlockCount;
    readings.decisions = (readings.decisions ^ (speech ? 1u : 0u)) * 1099511628211ull;
  }

  for (double sum : sums) readings.Add(sum / reads);
  readings.Add(Loudness(ebu->mMomentary.mMax));
  readings.Add(Loudness(ebu->mShortTerm.mMax));
  readings.Add(ebu->mIntegrated.mLoudness);
  readings.Add(ebu->mRange.mRange);
  readings.Add(Loudness(dial->mGate.mSpeechMeanSquare));
  readings.Add(dial->mRange.mRange);
  readings.Add(dial->mDialogRange.mRange);
  readings.Add(double(dial->mGate.mSpeechBlockCount));
  for (int k = 0; k < testCase.channels; ++k) {
    readings.Add(AmplitudeToDb(ebu->mTruePeak[k].mMax));
    readings.Add(AmplitudeToDb(dial->mTruePeak[k].mMax));
    readings.Add(AmplitudeToDb(ebu->mPeak[k].mEnvelope));
  }
  for (int w = 0; w < kWeightings; ++w) {
    readings.Add(Level(rms[w].mMeanSquareMax));
    readings.Add(Level(rms[w].mIntegratedMeanSquare));
    readings.Add(AmplitudeToDb(rms[w].mSamplePeakMax));
    readings.Add(AmplitudeToDb(rms[w].GetTruePeakMax()));
  }
  return readings;
}

struct Recorded
{
  uint64_t decisions;
  std::vector<double> values;
};

// Measured with the meters as they were before the render path was made fast; in "speech stereo"
// the speech-gated loudness, the speech block count and the decision hash since every block
// after construction counts, the first 21 decisions with the delay lines' zeros.
const Recorded kRecorded[] = {
#include "tests/engine/readings_recorded.inc"
};

TEST(ReadingsUnchanged, EveryReadingWithinTheBoundAndTheSameSpeechDecisions)
{
  const bool print = std::getenv("BRELVO_PRINT_READINGS") != nullptr;
  if (!print) {
    ASSERT_EQ(sizeof kRecorded / sizeof kRecorded[0], sizeof kCases / sizeof kCases[0]);
  }
  for (size_t i = 0; i < sizeof kCases / sizeof kCases[0]; ++i) {
    SCOPED_TRACE(kCases[i].name);
    const Readings readings = Measure(kCases[i]);
    if (print) {
      std::printf("    {0x%016" PRIx64 "ull, {", readings.decisions);
      for (double value : readings.values) std::printf("%.17g, ", value);
      std::printf("}},  // %s\n", kCases[i].name);
      continue;
    }
    EXPECT_EQ(readings.decisions, kRecorded[i].decisions);
    ASSERT_EQ(readings.values.size(), kRecorded[i].values.size());
    for (size_t k = 0; k < readings.values.size(); ++k)
      EXPECT_NEAR(readings.values[k], kRecorded[i].values[k], kBoundDb) << "reading " << k;
  }
}

}  // namespace
