#pragma once

#include "engine/common/OneFrame.h"
#include "engine/levels/KWeightingStage.h"
#include "engine/levels/LevelConversions.h"
#include "engine/levels/OverIndicator.h"
#include "engine/levels/PeakEnvelope.h"
#include "engine/levels/TruePeakOversampler.h"
#include "engine/loudness/LoudnessRange.h"
#include "engine/loudness/MeanSquareWindow.h"

// The part that both loudness meters share: per channel the true peak, bar level and over lamp
// and the K-weighting of up to six channels; the channel-weighted power of each sample in a
// 400 ms momentary window and in the meter's short window; and the loudness range over the
// full values of the short window.
struct LoudnessFrontEnd
{
  static constexpr int kChannels = 6;

  TruePeakOversampler mTruePeak[kChannels];
  KWeightingStage mKShelf[kChannels];
  KWeightingStage mKHighPass[kChannels];
  PeakEnvelope mPeak[kChannels];
  OverIndicator mOver[kChannels];
  MeanSquareWindow mMomentary;  // 400 ms, a value every 100 ms
  MeanSquareWindow mShortTerm;  // the meter's short window
  LoudnessRange mRange;         // full short-window values, gates -70 LUFS and -20 LU

  // Designs the filters, sets the peak measures up for the rate, allocates the windows (the short
  // one with the given length and hop in samples, truncated) and the range. Returns false when a
  // window or the range cannot be allocated, and when the rate is not supported or a length does
  // not fit a sample count: the windows are then left without buffers and the filters and peak
  // measures untouched. Leaves resetting to the meter.
  bool InitFrontEnd(double sampleRate, double shortTermSamples, double shortTermHopSamples);
  // True peaks, bar levels and over lamps back to nothing.
  void ResetPeaks();
  // Filter states to zero (the coefficients stay), both windows and the range emptied.
  void ResetLoudnessFrontEnd();

  // Peak step of one sample: ProcessPeakBlock on one frame.
  void ProcessPeak(int layout, bool truePeakOn, double ch0, double ch1, double ch2, double ch3, double ch4, double ch5)
  {
    const OneFrame frame(ch0, ch1, ch2, ch3, ch4, ch5);
    ProcessPeakBlock(layout, truePeakOn, frame.channels, 1);
  }

  // True peak (or sample magnitude), bar level and over lamp of each channel the layout routes,
  // for each frame of a block: x[k][i] is sample i of channel k. The true peaks run channel by
  // channel, the bar levels of all channels side by side, a part of the block at a time.
  void ProcessPeakBlock(int layout, bool truePeakOn, const double* const (&x)[kChannels], int frames);

  // Frames per part of the block steps, whose scratch lives on the stack.
  static constexpr int kPart = 64;

  // The K-weighting of the routed channels for frames [start, start + count) of a block, count at
  // most kPart: measured[k][i] is sample start + i of routed channel k as measured (a non-finite
  // one as 0), weighted[k][i] its K-weighted value. The channels run side by side in vector
  // lanes, each lane exactly as the stages' own steps, the shelf and then the high-pass, with the
  // guard added before each. Channels the layout does not route count as silence and are not
  // filtered: filtering their silence would only add the guard's residue, powers below 1e-36, far
  // under the -144 floor. Every caller resets the meter when the layout changes, so a channel that
  // becomes routed starts from cleared filters, as one that had filtered silence would (to within
  // that guard). Returns the number of routed channels.
  int KWeightPart(int layout, const double* const (&x)[kChannels], int start, int count,
                  double (&measured)[kChannels][kPart], double (&weighted)[kChannels][kPart]);

  // The K-weighting of a block, kPart frames at a time and, while measuring, each frame's weighted
  // power into the windows. Then afterFrames(measured, first, count, routed) does the meter's own
  // part for frames first .. first + count - 1 of the part (measured as KWeightPart gives it).
  // Runs of frames in which neither window completes a turn or emits a value go into the windows
  // at once and come to afterFrames together: it may read what the windows emitted, which the
  // run leaves as it was; their new-value flags are set only for a single frame that emitted.
  template <class AfterFrames>
  void MeasureBlock(int layout, bool measure, const double* const (&x)[kChannels], int frames, AfterFrames afterFrames)
  {
    for (int start = 0; start < frames; start += kPart) {
      const int count = frames - start < kPart ? frames - start : kPart;
      double measured[kChannels][kPart], weighted[kChannels][kPart];
      const int routed = KWeightPart(layout, x, start, count, measured, weighted);
      if (!measure) continue;
      const double* const channels[kChannels] = {weighted[0], weighted[1], weighted[2],
                                                 weighted[3], weighted[4], weighted[5]};
      double powers[kPart];
      MeanSquareWindow::WeightedPowers(layout, channels, routed, count, powers);
      for (int i = 0; i < count;) {
        int quiet = count - i;
        if (mMomentary.QuietPushes() < quiet) quiet = mMomentary.QuietPushes();
        if (mShortTerm.QuietPushes() < quiet) quiet = mShortTerm.QuietPushes();
        if (quiet > 0) {
          MeanSquareWindow::PushQuiet(mMomentary, mShortTerm, powers + i, quiet);
        } else {
          PushWeightedPower(powers[i]);
          quiet = 1;
        }
        afterFrames(measured, i, quiet, routed);
        i += quiet;
      }
    }
  }

  // A frame's weighted power into both windows, and a new full short-window value into the range.
  void PushWeightedPower(double power)
  {
    mMomentary.Push(power);
    mShortTerm.Push(power);
    if (mShortTerm.mNewValue && mShortTerm.mFilled) mRange.Push(mShortTerm.mMeanSquare);
  }

  // Channels 0 .. n-1 are routed: "1.0" one, "2.0" two, "4.0" four, "4.1" five, "5.1" six.
  static int RoutedChannels(int layout)
  {
    static constexpr int kRouted[] = {1, 2, 4, 5, 6};
    if (layout < 0) return 0;
    return layout < 5 ? kRouted[layout] : kChannels;
  }

private:
  static void MeasuredSamples(const double* x, double* measured, int count);

  static constexpr double kGuard = 1e-25;  // keeps the filters out of denormal numbers
};
