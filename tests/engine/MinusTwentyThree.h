#pragma once

// Stereo programmes at 48 kHz scaled so that a meter reads -23.0 integrated: music for the EBU
// meter, speech for the dialogue meter. Shared by the engine and the product tests.

#include <cmath>
#include <vector>

#include "engine/dialog/DialogLoudnessMeter.h"
#include "engine/levels/LevelConversions.h"
#include "engine/loudness/LoudnessMeter.h"
#include "tests/engine/GeneratedAudio.h"
#include "tests/engine/signals.h"

namespace minus23 {

constexpr int kRate = 48000;

struct Programme
{
  std::vector<double> left, right;

  size_t Size() const { return left.size(); }
  std::vector<double>& Channel(int k) { return k == 0 ? left : right; }
  void Scale(double gain)
  {
    for (double& v : left) v *= gain;
    for (double& v : right) v *= gain;
  }
};

// Feeds the first two channels of a stereo layout, in the audio callback's order.
template <class Meter>
void Feed(Meter& meter, const Programme& programme)
{
  for (size_t n = 0; n < programme.Size(); ++n) {
    const double l = programme.left[n], r = programme.right[n];
    meter.ProcessPeak(1, true, l, r, 0.0, 0.0, 0.0, 0.0);
    meter.ProcessLoudness(1, true, l, r, 0.0, 0.0, 0.0, 0.0);
  }
}

// Scales the programme until the given reading (LUFS) of a fresh meter rounds to -23.0.
template <class Measure>
void ScaleToMinus23(Programme& programme, Measure measure)
{
  for (int pass = 0; pass < 3; ++pass) {
    const double loudness = measure(programme);
    if (RoundToTenth(loudness) == -23.0) return;
    programme.Scale(std::pow(10.0, (-23.0 - loudness) / 20.0));
  }
}

// 20 s of music-like stereo; the EBU meter's integrated loudness reads -23.0.
inline Programme Music()
{
  Programme programme;
  signals::MusicLike music(kRate);
  for (int n = 0; n < 20 * kRate; ++n) {
    double l, r;
    music.Next(l, r);
    programme.left.push_back(l);
    programme.right.push_back(r);
  }
  ScaleToMinus23(programme, [](const Programme& p) {
    LoudnessMeter meter;
    meter.Init(kRate);
    Feed(meter, p);
    return meter.mIntegrated.mLoudness;
  });
  return programme;
}

// About 27 s of speech on both channels; the dialogue meter's speech-gated loudness reads -23.0.
inline Programme Speech()
{
  Programme programme;
  for (float v : generated::Speech(kRate)) {
    programme.left.push_back(v);
    programme.right.push_back(v);
  }
  ScaleToMinus23(programme, [](const Programme& p) {
    DialogLoudnessMeter meter;
    meter.Init(kRate, 3000.0);
    Feed(meter, p);
    return PowerToLoudness(meter.mGate.mSpeechMeanSquare);
  });
  return programme;
}

}  // namespace minus23
