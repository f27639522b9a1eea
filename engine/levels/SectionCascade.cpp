#include "engine/levels/SectionCascade.h"

#include <cstring>
#include <type_traits>
#include <utility>

#include "engine/levels/LevelConversions.h"
#include "engine/levels/ProcessorFeatures.h"

// In this file a product plus a sum may be computed as one fused multiply-add where the processor
// path has it: one rounding less, and the feedback step half as long.
#if defined(__clang__)
#pragma clang fp contract(fast)
#elif defined(__GNUC__)
#pragma GCC optimize("fp-contract=fast")
#endif

namespace {

typedef double Double2 __attribute__((vector_size(16)));
typedef double Double4 __attribute__((vector_size(32)));
typedef double Double8 __attribute__((vector_size(64)));

// Vectors are passed by reference: the functions are built for the baseline processor too, where
// wider vectors have no registers to be passed in.
template <class V>
__attribute__((always_inline)) inline void LoadLanes(V& v, const double* lanes)
{
  std::memcpy(&v, lanes, sizeof v);
}

template <class V>
__attribute__((always_inline)) inline void StoreLanes(double* lanes, const V& v)
{
  std::memcpy(lanes, &v, sizeof v);
}

// One vector per place in a cascade of lanes: the same state and coefficients, lane by lane, as
// the sections it holds.
template <class V>
struct LaneSection
{
  typedef decltype(V{} < V{}) Mask;

  V b0, b1, b2, minusA1, minusA2, x1, x2, y1, y2;

  // One step on the input v, which becomes the output; the guard is added to the input and to the
  // output. The terms of the older state are summed first, the newest output next and the input
  // last: in a vector whose lanes feed each other from turn to turn, the input is what comes last.
  __attribute__((always_inline)) void Step(V& v, const V& guard)
  {
    const V older = guard + b0 * guard + b2 * x2 + b1 * x1 + minusA2 * y2;
    const V y = b0 * v + (minusA1 * y1 + older);
    x2 = x1;
    x1 = v + guard;
    y2 = y1;
    y1 = y;
    v = y;
  }

  // The state of the lanes in mask as the cascade holds it from first on.
  __attribute__((always_inline)) void Restore(const SectionCascade& cascade, int first, const Mask& mask)
  {
    V x;
    LoadLanes(x, cascade.mX1 + first);
    x1 = mask ? x : x1;
    LoadLanes(x, cascade.mX2 + first);
    x2 = mask ? x : x2;
    LoadLanes(x, cascade.mY1 + first);
    y1 = mask ? x : y1;
    LoadLanes(x, cascade.mY2 + first);
    y2 = mask ? x : y2;
  }

  // Two steps, on the input v and then on the guard alone, with v becoming twice the second output
  // (a low-pass at twice the rate on the zero-stuffed input). The sums in the order of Step.
  __attribute__((always_inline)) void StepTwice(V& v, const V& guard)
  {
    const V first = b0 * v + (minusA1 * y1 + (guard + b0 * guard + b2 * x2 + b1 * x1 + minusA2 * y2));
    const V second = minusA1 * first + (b1 * v + (guard + b0 * guard + b1 * guard + b2 * x1 + minusA2 * y1));
    x2 = v + guard;
    x1 = guard;
    y2 = first;
    y1 = second;
    v = 2.0 * second;
  }

  // StepTwice in the lanes of twice, Step in the others. The second output is computed doubled, with
  // every term doubled (which changes no bit), so that the output waits on one operation less.
  __attribute__((always_inline)) void StepMixed(V& v, const V& guard, const Mask& twice)
  {
    const V first = b0 * v + (minusA1 * y1 + (guard + b0 * guard + b2 * x2 + b1 * x1 + minusA2 * y2));
    const V doubled =
        (2.0 * minusA1) * first + 2.0 * (b1 * v + (guard + b0 * guard + b1 * guard + b2 * x1 + minusA2 * y1));
    const V input = v + guard;
    x2 = twice ? input : x1;
    x1 = twice ? guard : input;
    y2 = twice ? first : y1;
    y1 = twice ? 0.5 * doubled : first;
    v = twice ? doubled : first;
  }
};

// The state of a vector of lanes as they end.
template <class V>
struct LaneState
{
  V x1, x2, y1, y2;

  // The state of the lanes in mask.
  __attribute__((always_inline)) void Take(const LaneSection<V>& lanes, const typename LaneSection<V>::Mask& mask)
  {
    x1 = mask ? lanes.x1 : x1;
    x2 = mask ? lanes.x2 : x2;
    y1 = mask ? lanes.y1 : y1;
    y2 = mask ? lanes.y2 : y2;
  }
};

// The lanes of a, moved up by Stride; the lowest Stride lanes come from the highest of b.
template <int Stride, class V, std::size_t... L>
__attribute__((always_inline)) inline void ShiftIn(V& result, const V& a, const V& b, std::index_sequence<L...>)
{
  constexpr int kWidth = sizeof...(L);
  result = __builtin_shufflevector(a, b, (int(L) < Stride ? 2 * kWidth - Stride + int(L) : int(L) - Stride)...);
}

// The cascade of Sections sections over a block of frames.
//
// A vector holds Stride lanes for each of Width / Stride consecutive sections: lane l holds the
// section l / Stride places after the vector's first, for channel l % Stride of its group (Groups
// vectors side by side where the channels need more lanes than one vector has). The sections run
// skewed by a sample: in turn t, section s takes sample t - s, the output section s - 1 gave in the
// turn before, so that moving every vector's output up by Stride lanes gives the next inputs. The
// sections of one turn do not wait for each other, and the processor overlaps them; each section
// still sees its samples in order, so the results are those of running the samples one after the
// other. In the first and last turns, where the pipe fills and drains, lanes without a sample keep
// their state.
template <class V, int Stride, int Groups, int Sections>
__attribute__((always_inline)) inline void RunLanes(SectionCascade& cascade, const double* const* in,
                                                    double* const* out, int frames)
{
  typedef LaneSection<V> Lanes;
  constexpr int kWidth = sizeof(V) / sizeof(double);
  constexpr int kPlaces = kWidth / Stride;                      // sections per vector
  constexpr int kVectors = (Sections + kPlaces - 1) / kPlaces;  // vectors per group
  constexpr int kLastVector = (Sections - 1) / kPlaces;
  constexpr int kLastPlace = (Sections - 1) % kPlaces;
  constexpr auto kLanes = std::make_index_sequence<kWidth>();

  constexpr int kSpan = Stride * Groups;
  Lanes lanes[kVectors][Groups];
  V sectionOf[kVectors];  // the section of each lane, as a number
  typename Lanes::Mask twice[kVectors];
  bool anyTwice[kVectors];
  for (int j = 0; j < kVectors; ++j) {
    for (int g = 0; g < Groups; ++g) {
      Lanes& lane = lanes[j][g];
      const int first = j * kPlaces * kSpan + g * kWidth;
      LoadLanes(lane.b0, cascade.mB0 + first);
      LoadLanes(lane.b1, cascade.mB1 + first);
      LoadLanes(lane.b2, cascade.mB2 + first);
      LoadLanes(lane.minusA1, cascade.mMinusA1 + first);
      LoadLanes(lane.minusA2, cascade.mMinusA2 + first);
      LoadLanes(lane.x1, cascade.mX1 + first);
      LoadLanes(lane.x2, cascade.mX2 + first);
      LoadLanes(lane.y1, cascade.mY1 + first);
      LoadLanes(lane.y2, cascade.mY2 + first);
    }
    V runsTwice = {};
    for (int l = 0; l < kWidth; ++l) {
      const int s = j * kPlaces + l / Stride;
      sectionOf[j][l] = s;
      const bool flagged = s < Sections && cascade.mTwice[s];
      runsTwice[l] = flagged ? 1.0 : 0.0;
    }
    twice[j] = runsTwice != V{};
    anyTwice[j] = false;
    for (int l = 0; l < kWidth; ++l) anyTwice[j] = anyTwice[j] || runsTwice[l] != 0.0;
  }
  V gain[Groups] = {};
  for (int g = 0; g < Groups; ++g)
    for (int c = 0; c < Stride; ++c) gain[g][kLastPlace * Stride + c] = cascade.mGain[g * kWidth + c];
  const V guard = V{} + cascade.mGuard;
  V outputs[kVectors][Groups] = {};  // of the last turn
  LaneState<V> final[kVectors][Groups] = {};

  auto turn = [&](int t, auto checked) __attribute__((always_inline))
  {
    V inputs[kVectors][Groups];
#pragma GCC unroll 8
    for (int g = 0; g < Groups; ++g) {
      // The new frame enters in the highest lanes, from where it moves into the first section.
      V frame = {};
      if (!checked || t < frames) {
#pragma GCC unroll 8
        for (int c = 0; c < Stride; ++c) frame[kWidth - Stride + c] = in[g * kWidth + c][t];
        frame = frame - frame == V{} ? frame : V{};  // x - x is 0 only for finite x
      }
      ShiftIn<Stride>(inputs[0][g], outputs[0][g], frame, kLanes);
#pragma GCC unroll 8
      for (int j = 1; j < kVectors; ++j) ShiftIn<Stride>(inputs[j][g], outputs[j][g], outputs[j - 1][g], kLanes);
    }
#pragma GCC unroll 8
    for (int j = 0; j < kVectors; ++j) {
      if constexpr (kPlaces == 1) {
        // A vector per section: one without a sample this turn is left alone.
        if (checked && (t - j < 0 || t - j >= frames)) continue;
      } else if (checked) {
        // Lanes of sections that take their first sample now or later start from the state they
        // were loaded with, whatever the turns before left in them.
        const typename Lanes::Mask waiting = sectionOf[j] >= V{} + double(t);
#pragma GCC unroll 8
        for (int g = 0; g < Groups; ++g) lanes[j][g].Restore(cascade, j * kPlaces * kSpan + g * kWidth, waiting);
      }
#pragma GCC unroll 8
      for (int g = 0; g < Groups; ++g) {
        Lanes& lane = lanes[j][g];
        V v = inputs[j][g];
        if (!anyTwice[j])
          lane.Step(v, guard);
        else if (kPlaces == 1)
          lane.StepTwice(v, guard);
        else
          lane.StepMixed(v, guard, twice[j]);
        outputs[j][g] = v;
      }
      // Lanes of sections that took their last sample now keep their state for the end.
      if (kPlaces > 1 && checked) {
        const typename Lanes::Mask finished = sectionOf[j] == V{} + double(t - (frames - 1));
#pragma GCC unroll 8
        for (int g = 0; g < Groups; ++g) final[j][g].Take(lanes[j][g], finished);
      }
    }
    const int n = t - (Sections - 1);
    if (!checked || (n >= 0 && n < frames)) {
#pragma GCC unroll 8
      for (int g = 0; g < Groups; ++g) {
        const V y = outputs[kLastVector][g] * gain[g];
#pragma GCC unroll 8
        for (int c = 0; c < Stride; ++c) out[g * kWidth + c][n] = y[kLastPlace * Stride + c];
      }
    }
  };
  // Every section starts in one of the first Sections turns and ends in one of the last Sections.
  const int turns = frames > 0 ? frames + Sections - 1 : 0;
  int t = 0;
  for (; t < Sections && t < turns; ++t) turn(t, std::true_type());
  for (; t < frames - 1; ++t) turn(t, std::false_type());
  for (; t < turns; ++t) turn(t, std::true_type());

  // Lanes past the sections or the channels are written too; they hold zeros, or what padding lanes
  // computed, and nothing reads them.
  if (kPlaces == 1)
    for (int j = 0; j < kVectors; ++j)
      for (int g = 0; g < Groups; ++g) final[j][g].Take(lanes[j][g], V{} == V{});
  for (int j = 0; j < kVectors; ++j) {
    for (int g = 0; g < Groups; ++g) {
      const int first = j * kPlaces * kSpan + g * kWidth;
      StoreLanes(cascade.mX1 + first, final[j][g].x1);
      StoreLanes(cascade.mX2 + first, final[j][g].x2);
      StoreLanes(cascade.mY1 + first, final[j][g].y1);
      StoreLanes(cascade.mY2 + first, final[j][g].y2);
    }
  }
}

// RunLanes with the section count made a constant.
template <class V, int Stride, int Groups>
__attribute__((always_inline)) inline void RunSections(SectionCascade& cascade, const double* const* in,
                                                       double* const* out, int frames)
{
  switch (cascade.mSections) {
  case 1: RunLanes<V, Stride, Groups, 1>(cascade, in, out, frames); break;
  case 2: RunLanes<V, Stride, Groups, 2>(cascade, in, out, frames); break;
  case 3: RunLanes<V, Stride, Groups, 3>(cascade, in, out, frames); break;
  case 4: RunLanes<V, Stride, Groups, 4>(cascade, in, out, frames); break;
  case 5: RunLanes<V, Stride, Groups, 5>(cascade, in, out, frames); break;
  case 6: RunLanes<V, Stride, Groups, 6>(cascade, in, out, frames); break;
  default: break;
  }
}

// The layout Begin chose: Stride lanes per section, Groups vectors side by side.
template <class V>
__attribute__((always_inline)) inline void RunChannels(SectionCascade& cascade, const double* const* in,
                                                       double* const* out, int frames)
{
  constexpr int kWidth = sizeof(V) / sizeof(double);
  const int groups = cascade.mSpan / cascade.mStride;
  if (cascade.mStride == 2 && groups == 1)
    RunSections<V, 2, 1>(cascade, in, out, frames);
  else if constexpr (kWidth == 2)
    groups == 2 ? RunSections<V, 2, 2>(cascade, in, out, frames) : RunSections<V, 2, 3>(cascade, in, out, frames);
  else if constexpr (kWidth == 4)
    groups == 1 ? RunSections<V, 4, 1>(cascade, in, out, frames) : RunSections<V, 4, 2>(cascade, in, out, frames);
  else
    cascade.mStride == 4 ? RunSections<V, 4, 1>(cascade, in, out, frames)
                         : RunSections<V, 8, 1>(cascade, in, out, frames);
}

// Two-lane vectors with separate multiplies and adds: the plain path.
void RunTwoLanes(SectionCascade& cascade, const double* const* in, double* const* out, int frames)
{
  RunChannels<Double2>(cascade, in, out, frames);
}

#if defined(__x86_64__) && defined(__GNUC__)

__attribute__((target("avx2,fma"))) void RunFourLanes(SectionCascade& cascade, const double* const* in,
                                                      double* const* out, int frames)
{
  RunChannels<Double4>(cascade, in, out, frames);
}

__attribute__((target("avx512f,avx2,fma"))) void RunEightLanes(SectionCascade& cascade, const double* const* in,
                                                               double* const* out, int frames)
{
  RunChannels<Double8>(cascade, in, out, frames);
}

#else

void RunFourLanes(SectionCascade& cascade, const double* const* in, double* const* out, int frames)
{
  RunTwoLanes(cascade, in, out, frames);
}

void RunEightLanes(SectionCascade& cascade, const double* const* in, double* const* out, int frames)
{
  RunTwoLanes(cascade, in, out, frames);
}

#endif

}  // namespace

SectionCascade::Width SectionCascade::WidestWidth()
{
  static const Width widest = HasEightLanes() ? kEightLanes : HasFourLanes() ? kFourLanes : kTwoLanes;
  return widest;
}

void SectionCascade::Begin(int channels, double guard, const double (&gain)[kChannels], Width width)
{
  mChannelCount = channels < 0 ? 0 : channels > kChannels ? kChannels : channels;
  mGuard = guard;
  mSections = 0;
  mWidth = width > WidestWidth() ? WidestWidth() : width;
  // Each section takes the channel count rounded up to two, four or eight lanes, so that several
  // sections share a vector where the channels leave room; more channels than a vector has take
  // several vectors side by side.
  mStride = mChannelCount <= 2 ? 2 : mChannelCount <= 4 ? 4 : 8;
  if (mStride > mWidth) mStride = mWidth;
  mSpan = (mChannelCount + mStride - 1) / mStride * mStride;
  if (mSpan < mStride) mSpan = mStride;
  for (int k = 0; k < kLanes; ++k) mGain[k] = k < kChannels ? gain[k] : 0.0;
}

bool SectionCascade::AddSection(SecondOrderSection* const (&sections)[kChannels], const double (&inverseA0)[kChannels],
                                bool runsTwice)
{
  if (mSections >= kMaxSections) return false;
  const int s = mSections++;
  mTwice[s] = runsTwice;
  for (int k = 0; k < mSpan; ++k) {
    const int i = s * mSpan + k;
    if (k >= mChannelCount) {
      mB0[i] = mB1[i] = mB2[i] = mMinusA1[i] = mMinusA2[i] = mX1[i] = mX2[i] = mY1[i] = mY2[i] = 0.0;
      continue;
    }
    const SecondOrderSection& section = *sections[k];
    mSource[s][k] = sections[k];
    mB0[i] = section.mB0 * inverseA0[k];
    mB1[i] = section.mB1 * inverseA0[k];
    mB2[i] = section.mB2 * inverseA0[k];
    mMinusA1[i] = -(section.mA1 * inverseA0[k]);
    mMinusA2[i] = -(section.mA2 * inverseA0[k]);
    mX1[i] = section.mX1;
    mX2[i] = section.mX2;
    mY1[i] = section.mY1;
    mY2[i] = section.mY2;
  }
  return true;
}

void SectionCascade::Run(const double* const* in, double* const* out, int frames)
{
  // Vectors that end past the last section read zeros there.
  const int places = mWidth / mStride;
  const int end = (mSections + places - 1) / places * places * mSpan;
  for (int i = mSections * mSpan; i < end; ++i)
    mB0[i] = mB1[i] = mB2[i] = mMinusA1[i] = mMinusA2[i] = mX1[i] = mX2[i] = mY1[i] = mY2[i] = 0.0;

  // Lanes past the channel count read silence and write to scratch.
  static const double kSilence[kPart] = {};
  double scratch[kPart];
  for (int start = 0; start < frames; start += kPart) {
    const int count = frames - start < kPart ? frames - start : kPart;
    const double* laneIn[kLanes];
    double* laneOut[kLanes];
    for (int k = 0; k < kLanes; ++k) {
      laneIn[k] = k < mChannelCount ? in[k] + start : kSilence;
      laneOut[k] = k < mChannelCount ? out[k] + start : scratch;
    }
    switch (mWidth) {
    case kEightLanes: RunEightLanes(*this, laneIn, laneOut, count); break;
    case kFourLanes: RunFourLanes(*this, laneIn, laneOut, count); break;
    default: RunTwoLanes(*this, laneIn, laneOut, count); break;
    }
  }
}

void SectionCascade::End() const
{
  for (int s = 0; s < mSections; ++s) {
    for (int k = 0; k < mChannelCount; ++k) {
      SecondOrderSection& section = *mSource[s][k];
      const int i = s * mSpan + k;
      section.mX1 = mX1[i];
      section.mX2 = mX2[i];
      section.mY1 = mY1[i];
      section.mY2 = mY2[i];
    }
  }
}
