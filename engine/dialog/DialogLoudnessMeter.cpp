#include "engine/dialog/DialogLoudnessMeter.h"

#include <algorithm>
#include <new>

#include "engine/common/ProcessorFeatures.h"
#include "engine/common/VectorLanes.h"
#include "engine/levels/SampleRateRange.h"

bool BlockBuffer::Init(double ms, double sampleRate)
{
  const double samples = ms * 0.001 * sampleRate;
  const int length = IsSupportedSampleRate(sampleRate) && FitsSampleCount(samples) ? static_cast<int>(samples) : 0;
  mData.reset(length > 0 ? new (std::nothrow) float[static_cast<size_t>(length)]() : nullptr);
  mLength = mData ? length : 0;
  mWritePos = 0;
  return mData != nullptr;
}

void BlockBuffer::Reset()
{
  std::fill(mData.get(), mData.get() + mLength, 0.0f);
  mWritePos = 0;
}

bool DialogLoudnessMeter::Init(double sampleRate, double sWindowMs)
{
  // The S-window's hop is 100 ms of the window, give or take a sample: (1 - overlap) x S with
  // the overlap 1 - 100 / S, evaluated left to right.
  const double hopSamples = (1.0 - (1.0 - 100.0 / sWindowMs)) * sWindowMs * 0.001 * sampleRate;
  bool allocated = InitFrontEnd(sampleRate, sWindowMs * 0.001 * sampleRate, hopSamples);
  allocated &= mBlock.Init(100.0, sampleRate);
  mGate.Init(36000, mBlock.mLength, sampleRate);
  allocated &= mDialogRange.Init(36000, kAbsoluteGateLufs, -144.0, 10.0, 95.0);
  Reset();
  return allocated;
}

void DialogLoudnessMeter::Reset()
{
  ResetPeaks();
  ResetLoudness();
}

void DialogLoudnessMeter::ResetLoudness()
{
  ResetLoudnessFrontEnd();
  mBlock.Reset();
  mGate.Reset();
  mDialogRange.Reset();
}

void DialogLoudnessMeter::ProcessLoudnessBlock(int layout, bool measure, const double* const (&x)[kChannels],
                                               int frames)
{
  MeasureBlock(layout, measure, x, frames,
               [this](const double(&measured)[kChannels][kPart], int first, int count, int routed) {
                 PushMeans(measured, first, count, routed);
               });
}

namespace {

using Measured = double[LoudnessFrontEnd::kChannels][LoudnessFrontEnd::kPart];
using MeansFunction = void (*)(const Measured& measured, int first, int count, float* means);

// The mean of each frame of [first, first + count) as ProcessLoudness forms it: the routed
// channels summed in their order from 0.0, then divided by their number. Dividing by 1, 2 or 4
// gives the same value as multiplying by the exact reciprocal, so those multiply; 5 and 6
// divide. Eight frames or more at a time, Lanes in a vector.
template <int Routed, int Lanes>
__attribute__((always_inline)) inline void MeansOfFrames(const Measured& measured, int first, int count, float* means)
{
  using Doubles = typename DoubleLanes<Lanes>::Vector;
  using Floats = typename FloatLanes<Lanes>::Vector;
  typedef Doubles LoadedDoubles __attribute__((aligned(8), may_alias));
  typedef Floats StoredFloats __attribute__((aligned(4), may_alias));
  constexpr bool kExactReciprocal = Routed == 1 || Routed == 2 || Routed == 4;
  constexpr double kDivisor = Routed;
  constexpr int kStep = Lanes < 8 ? 8 : Lanes;
  int i = 0;
  for (; i + kStep <= count; i += kStep) {
#pragma GCC unroll 4
    for (int v = 0; v < kStep; v += Lanes) {
      Doubles sum = {};
      for (int k = 0; k < Routed; ++k) sum += *reinterpret_cast<const LoadedDoubles*>(&measured[k][first + i + v]);
      if constexpr (kExactReciprocal) {
        sum *= 1.0 / kDivisor;
      } else {
        sum /= kDivisor;
      }
      *reinterpret_cast<StoredFloats*>(means + i + v) = __builtin_convertvector(sum, Floats);
    }
  }
  for (; i < count; ++i) {
    double sum = 0.0;
    for (int k = 0; k < Routed; ++k) sum += measured[k][first + i];
    means[i] = static_cast<float>(kExactReciprocal ? sum * (1.0 / kDivisor) : sum / kDivisor);
  }
}

template <int Routed>
void PlainMeans(const Measured& measured, int first, int count, float* means)
{
  MeansOfFrames<Routed, 2>(measured, first, count, means);
}

template <int Routed>
__attribute__((target("avx2"))) void FourLaneMeans(const Measured& measured, int first, int count, float* means)
{
  MeansOfFrames<Routed, 4>(measured, first, count, means);
}

template <int Routed>
__attribute__((target("avx512f"))) void EightLaneMeans(const Measured& measured, int first, int count, float* means)
{
  MeansOfFrames<Routed, 8>(measured, first, count, means);
}

// Without a routed channel the mean is 0.
void NoMeans(const Measured&, int, int count, float* means)
{
  std::fill(means, means + count, 0.0f);
}

template <int Routed>
MeansFunction ChooseMeans()
{
  if (HasEightLanes()) return EightLaneMeans<Routed>;
  if (HasFourLanes()) return FourLaneMeans<Routed>;
  return PlainMeans<Routed>;
}

// The widest path the processor allows for each routed count (0 .. 6), chosen once.
MeansFunction MeansFor(int routed)
{
  static const MeansFunction kMeans[LoudnessFrontEnd::kChannels + 1] = {
      NoMeans,          ChooseMeans<1>(), ChooseMeans<2>(), ChooseMeans<3>(),
      ChooseMeans<4>(), ChooseMeans<5>(), ChooseMeans<6>()};
  return kMeans[routed];
}

}  // namespace

void DialogLoudnessMeter::PushMeans(const double (&measured)[kChannels][kPart], int first, int count, int routed)
{
  if (mBlock.mLength == 0) return;
  const MeansFunction means = MeansFor(routed);
  while (count > 0) {
    const int space = mBlock.mLength - mBlock.mWritePos;
    const int taken = count < space ? count : space;
    means(measured, first, taken, mBlock.mData.get() + mBlock.mWritePos);
    mBlock.mWritePos += taken;
    first += taken;
    count -= taken;
    if (mBlock.mWritePos == mBlock.mLength) {
      mBlock.mWritePos = 0;
      ProcessFullBlock();
    }
  }
}
