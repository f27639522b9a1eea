#include "engine/levels/SectionCascade.h"

#include <type_traits>
#include <utility>

#include "engine/common/ProcessorFeatures.h"
#include "engine/common/VectorLanes.h"
#include "engine/levels/LevelConversions.h"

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

// One vector per place in a cascade of lanes: the coefficients, lane by lane, of the sections it
// holds, and their state in transposed form: two partial sums in place of the last two inputs and
// outputs, so that a step takes five multiply-adds and waits on the step before for two.
template <class V>
struct LaneSection
{
  typedef decltype(V{} < V{}) Mask;

  V b0, b1, b2, minusA1, minusA2;
  V guards;          // what the guards add to the second partial sum: guard * (1 + b0 + b1 + b2)
  V sum1, sum2;      // the partial sums the next input meets
  V start1, start2;  // the partial sums as loaded

  // The coefficients and the partial sums of the direct-form state at first: with input x (guard
  // included) the output is b0 x + b1 x1 + b2 x2 - a1 y1 - a2 y2 + guard.
  __attribute__((always_inline)) void Load(const SectionCascade& cascade, int first, const V& guard)
  {
    V x1, x2, y1, y2;
    LoadLanes(b0, cascade.mB0 + first);
    LoadLanes(b1, cascade.mB1 + first);
    LoadLanes(b2, cascade.mB2 + first);
    LoadLanes(minusA1, cascade.mMinusA1 + first);
    LoadLanes(minusA2, cascade.mMinusA2 + first);
    LoadLanes(x1, cascade.mX1 + first);
    LoadLanes(x2, cascade.mX2 + first);
    LoadLanes(y1, cascade.mY1 + first);
    LoadLanes(y2, cascade.mY2 + first);
    const V outputGuard = guard + b0 * guard;
    guards = outputGuard + b1 * guard + b2 * guard;
    start1 = sum1 = outputGuard + b1 * x1 + b2 * x2 + minusA1 * y1 + minusA2 * y2;
    start2 = sum2 = outputGuard + b1 * guard + b2 * x1 + minusA2 * y1;
  }

  // One step on the input v (guard not included), which becomes the output.
  __attribute__((always_inline)) void Step(V& v)
  {
    const V y = b0 * v + sum1;
    sum1 = minusA1 * y + (b1 * v + sum2);
    sum2 = minusA2 * y + (b2 * v + guards);
    v = y;
  }

  // Two steps, on the input v and then on the guard alone (no input), with v becoming twice the
  // second output (or the second output itself, where the doubling is left to a later gain): a
  // low-pass at twice the rate on the zero-stuffed input. first and second are the two outputs.
  template <bool Doubled = true>
  __attribute__((always_inline)) void StepTwice(V& v, V& first, V& second)
  {
    first = b0 * v + sum1;
    second = minusA1 * first + (b1 * v + sum2);
    const V between = minusA2 * first + (b2 * v + guards);
    sum1 = minusA1 * second + between;
    sum2 = minusA2 * second + guards;
    v = Doubled ? 2.0 * second : second;
  }

  // StepTwice in the lanes of twice, Step in the others.
  __attribute__((always_inline)) void StepMixed(V& v, V& first, V& second, const Mask& twice)
  {
    first = b0 * v + sum1;
    second = minusA1 * first + (b1 * v + sum2);
    const V between = minusA2 * first + (b2 * v + guards);
    sum1 = twice ? minusA1 * second + between : second;
    sum2 = twice ? minusA2 * second + guards : between;
    v = twice ? 2.0 * second : first;
  }

  // The partial sums of the lanes in mask as loaded.
  __attribute__((always_inline)) void Restore(const Mask& mask)
  {
    sum1 = mask ? start1 : sum1;
    sum2 = mask ? start2 : sum2;
  }
};

// The direct-form state of a vector of lanes as they end: the last two inputs (guard included)
// and outputs of each section.
template <class V>
struct LaneState
{
  typedef typename LaneSection<V>::Mask Mask;

  V x1, x2, y1, y2;

  // The lanes in before took the sample before their last, x with output y; the lanes in last took
  // their last sample (in a section that runs twice, with outputs first and second).
  __attribute__((always_inline)) void Take(const V& x, const V& y, const V& first, const V& second, const V& guard,
                                           const Mask& twice, const Mask& last, const Mask& before)
  {
    const V input = x + guard;
    x1 = before ? input : x1;
    y1 = before ? y : y1;
    x2 = last ? (twice ? input : x1) : x2;
    y2 = last ? (twice ? first : y1) : y2;
    x1 = last ? (twice ? guard : input) : x1;
    y1 = last ? (twice ? second : y) : y1;
  }
};

// The lanes of a, moved up by Stride; the lowest Stride lanes come from the highest of b.
template <int Stride, class V, std::size_t... L>
__attribute__((always_inline)) inline void ShiftIn(V& result, const V& a, const V& b, std::index_sequence<L...>)
{
  constexpr int kWidth = sizeof...(L);
  result = __builtin_shufflevector(a, b, (int(L) < Stride ? 2 * kWidth - Stride + int(L) : int(L) - Stride)...);
}

// body(std::integral_constant<int, i>()) for each i of the sequence, in order.
template <class Body, std::size_t... I>
__attribute__((always_inline)) inline void ForEachIndex(Body&& body, std::index_sequence<I...>)
{
  (body(std::integral_constant<int, int(I)>()), ...);
}

// Twice for a cascade whose sections that run twice are read from it at run time.
constexpr unsigned kTwiceAtRunTime = ~0u;

// Whether some or all of the sections first to first + count - 1 (those past Sections aside) run
// twice, by the bits of Twice.
constexpr bool SomeRunTwice(unsigned twice, int sections, int first, int count)
{
  for (int s = first; s < first + count && s < sections; ++s)
    if ((twice >> s) & 1u) return true;
  return false;
}
constexpr bool AllRunTwice(unsigned twice, int sections, int first, int count)
{
  for (int s = first; s < first + count && s < sections; ++s)
    if (!((twice >> s) & 1u)) return false;
  return true;
}

// The cascade of Sections sections over a block of frames; bit s of Twice is set when section s runs
// twice (or kTwiceAtRunTime: the cascade says which at run time).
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
//
// Every step is inlined into the one function per layout and pattern that LanePath builds. What
// stays fixed over a run (the layout, the masks, the gains) and what the turns change (the Pipe)
// are kept in separate objects: the compiler keeps the pipe in registers only while no access to
// its object has an index known at run time alone, as the set-up's have.
template <class V, int Stride, int Groups, int Sections, unsigned Twice>
struct LaneRun
{
  typedef LaneSection<V> Lanes;
  typedef typename Lanes::Mask Mask;
  static constexpr int kWidth = sizeof(V) / sizeof(double);
  static constexpr int kPlaces = kWidth / Stride;                      // sections per vector
  static constexpr int kVectors = (Sections + kPlaces - 1) / kPlaces;  // vectors per group
  static constexpr bool kAtRunTime = Twice == kTwiceAtRunTime;
  static constexpr int kSpan = Stride * Groups;
  // Where a frame fills a vector and the turns are long, the frame is gathered in a small array and
  // loaded whole, which the compiler builds from pairs of lanes: cheaper than inserting the lanes
  // one by one. In shorter turns this measured slower.
  static constexpr bool kGatherFrame = kPlaces == 1 && Sections >= 4;
  // A last section that runs twice in a vector of its own leaves its doubling to the output gain, a
  // step shorter; doubling is exact, so the outputs are the same.
  static constexpr bool kDoubleInGain = !kAtRunTime && kPlaces == 1 && ((Twice >> (Sections - 1)) & 1u) != 0;

  // The sections' lanes, the direct-form state as it will end, and the outputs of the last turn.
  struct Pipe
  {
    Lanes lanes[kVectors][Groups];
    LaneState<V> ending[kVectors][Groups];
    V outputs[kVectors][Groups] = {};
  };

  // The last section: a constant unless the sections are known at run time only, when the vectors
  // hold room for the most sections and the ones past the last compute on zeros unread.
  const int lastSection;
  const int lastVector;
  const int lastPlace;
  const int frames;
  const V guard;
  V sectionOf[kVectors];  // the section of each lane, as a number
  Mask twice[kVectors];
  bool anyTwice[kVectors];
  V gain[Groups] = {};

  __attribute__((always_inline)) LaneRun(SectionCascade& cascade, int frameCount)
      : lastSection((kAtRunTime ? cascade.mSections : Sections) - 1), lastVector(lastSection / kPlaces),
        lastPlace(lastSection % kPlaces), frames(frameCount), guard(V{} + cascade.mGuard)
  {
    ClearLanesPastLast(cascade);
    MarkSectionsThatRunTwice(cascade);
    SetGain(cascade);
  }

  // Lanes past the last section read zeros.
  __attribute__((always_inline)) void ClearLanesPastLast(SectionCascade& cascade) const
  {
    for (int i = (lastSection + 1) * kSpan; i < kVectors * kPlaces * kSpan; ++i)
      cascade.mB0[i] = cascade.mB1[i] = cascade.mB2[i] = cascade.mMinusA1[i] = cascade.mMinusA2[i] = cascade.mX1[i] =
          cascade.mX2[i] = cascade.mY1[i] = cascade.mY2[i] = 0.0;
  }

  static int FirstLane(int j, int g) { return j * kPlaces * kSpan + g * kWidth; }

  // The section of each lane, and masks of the lanes whose sections run twice.
  __attribute__((always_inline)) void MarkSectionsThatRunTwice(const SectionCascade& cascade)
  {
    for (int j = 0; j < kVectors; ++j) {
      // The mask is written lane by lane (all bits set for true, as a comparison gives), not made by
      // comparing a vector of flags: GCC 12 at -O3 fails on that comparison for 8 lanes.
      anyTwice[j] = false;
      for (int l = 0; l < kWidth; ++l) {
        const int s = j * kPlaces + l / Stride;
        sectionOf[j][l] = s;
        const bool flagged = s <= lastSection && (kAtRunTime ? cascade.mTwice[s] : ((Twice >> s) & 1u) != 0);
        twice[j][l] = flagged ? -1 : 0;
        anyTwice[j] = anyTwice[j] || flagged;
      }
    }
  }

  // The channels' gains in the lanes of the last section.
  __attribute__((always_inline)) void SetGain(const SectionCascade& cascade)
  {
    for (int g = 0; g < Groups; ++g)
      for (int c = 0; c < Stride; ++c)
        gain[g][lastPlace * Stride + c] = (kDoubleInGain ? 2.0 : 1.0) * cascade.mGain[g * kWidth + c];
  }

  // The coefficients and state of every vector, and the state as it stands, which the last turns
  // replace lane by lane.
  __attribute__((always_inline)) void Load(const SectionCascade& cascade, Pipe& pipe) const
  {
    for (int j = 0; j < kVectors; ++j) {
      for (int g = 0; g < Groups; ++g) {
        const int first = FirstLane(j, g);
        pipe.lanes[j][g].Load(cascade, first, guard);
        LoadLanes(pipe.ending[j][g].x1, cascade.mX1 + first);
        LoadLanes(pipe.ending[j][g].x2, cascade.mX2 + first);
        LoadLanes(pipe.ending[j][g].y1, cascade.mY1 + first);
        LoadLanes(pipe.ending[j][g].y2, cascade.mY2 + first);
      }
    }
  }

  // The inputs of turn t: every vector's outputs of the turn before, moved up by Stride lanes, with
  // the new frame entering the highest lanes of the first vector, from where it moves into the
  // first section. A non-finite sample enters as silence.
  template <bool kChecked>
  __attribute__((always_inline)) void Inputs(const double* const* in, int t, const Pipe& pipe,
                                             V (&inputs)[kVectors][Groups]) const
  {
    constexpr auto kLanes = std::make_index_sequence<kWidth>();
    alignas(64) double entering[kWidth];
#pragma GCC unroll 8
    for (int g = 0; g < Groups; ++g) {
      V frame = {};
      if (!kChecked || t < frames) {
#pragma GCC unroll 8
        for (int c = 0; c < Stride; ++c) {
          if constexpr (kGatherFrame)
            entering[c] = in[g * kWidth + c][t];
          else
            frame[kWidth - Stride + c] = in[g * kWidth + c][t];
        }
        if constexpr (kGatherFrame) LoadLanes(frame, entering);
        frame = frame - frame == V{} ? frame : V{};  // x - x is 0 only for finite x
      }
      ShiftIn<Stride>(inputs[0][g], pipe.outputs[0][g], frame, kLanes);
#pragma GCC unroll 8
      for (int j = 1; j < kVectors; ++j)
        ShiftIn<Stride>(inputs[j][g], pipe.outputs[j][g], pipe.outputs[j - 1][g], kLanes);
    }
  }

  // One step of the sections of vector j on v; in lanes that run twice, first and second are the
  // two outputs.
  template <int j>
  __attribute__((always_inline)) void Step(Lanes& lane, V& v, V& first, V& second) const
  {
    constexpr bool kSome = SomeRunTwice(Twice, Sections, j * kPlaces, kPlaces);
    constexpr bool kAll = AllRunTwice(Twice, Sections, j * kPlaces, kPlaces);
    if constexpr (kAtRunTime) {
      if (!anyTwice[j])
        lane.Step(v);
      else if (kPlaces == 1)
        lane.StepTwice(v, first, second);
      else
        lane.StepMixed(v, first, second, twice[j]);
    } else if constexpr (!kSome) {
      lane.Step(v);
    } else if constexpr (kAll) {
      lane.template StepTwice<!(kDoubleInGain && j == kVectors - 1)>(v, first, second);
    } else {
      lane.StepMixed(v, first, second, twice[j]);
    }
  }

  // Into ending, the direct-form state of the lanes of vector j whose sections took their last two
  // samples in turn t, with input x and outputs v (first and second where they ran twice).
  template <int j, bool kChecked>
  __attribute__((always_inline)) void TakeFinalState(LaneState<V>& ending, int t, const V& x, const V& v,
                                                     const V& first, const V& second) const
  {
    if constexpr (kPlaces == 1) {
      const int n = t - j;
      if (kChecked && (n == frames - 1 || n == frames - 2)) {
        const Mask all = V{} == V{}, none = V{} != V{};
        ending.Take(x, v, first, second, guard, twice[j], n == frames - 1 ? all : none, n == frames - 2 ? all : none);
      }
    } else if (kChecked) {
      const V n = (V{} + double(t)) - sectionOf[j];
      ending.Take(x, v, first, second, guard, twice[j], n == V{} + double(frames - 1), n == V{} + double(frames - 2));
    }
  }

  // Vector j's sections in turn t, every group.
  template <int j, bool kChecked>
  __attribute__((always_inline)) void StepVector(int t, const V (&inputs)[kVectors][Groups], Pipe& pipe) const
  {
    if constexpr (kPlaces == 1) {
      // A vector per section: one without a sample this turn is left alone.
      if (kChecked && (t - j < 0 || t - j >= frames)) return;
    } else if (kChecked) {
      // Lanes of sections that take their first sample now or later start from the state they
      // were loaded with, whatever the turns before left in them.
      const Mask waiting = sectionOf[j] >= V{} + double(t);
#pragma GCC unroll 8
      for (int g = 0; g < Groups; ++g) pipe.lanes[j][g].Restore(waiting);
    }
#pragma GCC unroll 8
    for (int g = 0; g < Groups; ++g) {
      const V x = inputs[j][g];
      V v = x, first = {}, second = {};
      Step<j>(pipe.lanes[j][g], v, first, second);
      pipe.outputs[j][g] = v;
      TakeFinalState<j, kChecked>(pipe.ending[j][g], t, x, v, first, second);
    }
  }

  // The last section's output of turn t, times the gain, for the frame it belongs to.
  template <bool kChecked>
  __attribute__((always_inline)) void WriteOutput(const Pipe& pipe, double* const* out, int t) const
  {
    const int n = t - lastSection;
    if (kChecked && (n < 0 || n >= frames)) return;
#pragma GCC unroll 8
    for (int g = 0; g < Groups; ++g) {
      const V y = pipe.outputs[lastVector][g] * gain[g];
#pragma GCC unroll 8
      for (int c = 0; c < Stride; ++c) out[g * kWidth + c][n] = y[lastPlace * Stride + c];
    }
  }

  // One turn; kChecked in the turns where the pipe fills or drains.
  template <bool kChecked>
  __attribute__((always_inline)) void Turn(Pipe& pipe, const double* const* in, double* const* out, int t) const
  {
    V inputs[kVectors][Groups];
    Inputs<kChecked>(in, t, pipe, inputs);
    ForEachIndex(
        [&](auto vector)
            __attribute__((always_inline)) { StepVector<decltype(vector)::value, kChecked>(t, inputs, pipe); },
        std::make_index_sequence<kVectors>());
    WriteOutput<kChecked>(pipe, out, t);
  }

  __attribute__((always_inline)) void Run(Pipe& pipe, const double* const* in, double* const* out) const
  {
    // Every section starts in one of the first Sections turns and takes its last two samples in one
    // of the last Sections + 1.
    const int turns = frames > 0 ? frames + Sections - 1 : 0;
    int t = 0;
    for (; t < Sections && t < turns; ++t) Turn<true>(pipe, in, out, t);
    for (; t < frames - 2; ++t) Turn<false>(pipe, in, out, t);
    for (; t < turns; ++t) Turn<true>(pipe, in, out, t);
  }

  // Lanes past the sections or the channels are written too; they hold zeros, or what padding lanes
  // computed, and nothing reads them.
  __attribute__((always_inline)) void Store(const Pipe& pipe, SectionCascade& cascade) const
  {
    for (int j = 0; j < kVectors; ++j) {
      for (int g = 0; g < Groups; ++g) {
        const int first = FirstLane(j, g);
        StoreLanes(cascade.mX1 + first, pipe.ending[j][g].x1);
        StoreLanes(cascade.mX2 + first, pipe.ending[j][g].x2);
        StoreLanes(cascade.mY1 + first, pipe.ending[j][g].y1);
        StoreLanes(cascade.mY2 + first, pipe.ending[j][g].y2);
      }
    }
  }
};

template <class V, int Stride, int Groups, int Sections, unsigned Twice>
__attribute__((always_inline)) inline void RunLanes(SectionCascade& cascade, const double* const* in,
                                                    double* const* out, int frames)
{
  typedef LaneRun<V, Stride, Groups, Sections, Twice> Run;
  const Run run(cascade, frames);
  typename Run::Pipe pipe;
  run.Load(cascade, pipe);
  run.Run(pipe, in, out);
  run.Store(pipe, cascade);
}

// The paths of each vector width, a function for each layout and pattern, built for the vector
// unit the width needs. Kept apart rather than inlined into one function per width, they stay
// small enough for the compiler to optimise quickly.
template <class V>
struct LanePath;

template <>
struct LanePath<Double2>
{
  template <int Stride, int Groups, int Sections, unsigned Twice>
  __attribute__((noinline)) static void Run(SectionCascade& cascade, const double* const* in, double* const* out,
                                            int frames)
  {
    RunLanes<Double2, Stride, Groups, Sections, Twice>(cascade, in, out, frames);
  }
};

#if defined(__x86_64__) && defined(__GNUC__)

template <>
struct LanePath<Double4>
{
  template <int Stride, int Groups, int Sections, unsigned Twice>
  __attribute__((noinline, target("avx2,fma"))) static void Run(SectionCascade& cascade, const double* const* in,
                                                                double* const* out, int frames)
  {
    RunLanes<Double4, Stride, Groups, Sections, Twice>(cascade, in, out, frames);
  }
};

template <>
struct LanePath<Double8>
{
  template <int Stride, int Groups, int Sections, unsigned Twice>
  __attribute__((noinline, target("avx512f,avx2,fma"))) static void
  Run(SectionCascade& cascade, const double* const* in, double* const* out, int frames)
  {
    RunLanes<Double8, Stride, Groups, Sections, Twice>(cascade, in, out, frames);
  }
};

#endif

template <class V, int Stride, int Groups, int Sections, unsigned Twice>
inline void RunPath(SectionCascade& cascade, const double* const* in, double* const* out, int frames)
{
  LanePath<V>::template Run<Stride, Groups, Sections, Twice>(cascade, in, out, frames);
}

// The section count and the sections that run twice as one number.
constexpr unsigned Pattern(int sections, unsigned twice)
{
  return unsigned(sections) << 8 | twice;
}

// RunLanes with the section count and the sections that run twice made constants for the patterns
// the weighting filters use (two sections, none twice; four, five or six with the last twice; five
// with the second and third, or the second to fourth, twice); others take a path for any sections
// that run twice, with room for the most sections.
template <class V, int Stride, int Groups>
inline void RunPatterns(SectionCascade& cascade, const double* const* in, double* const* out, int frames)
{
  if (cascade.mSections < 1) return;
  unsigned twice = 0;
  for (int s = 0; s < cascade.mSections; ++s) twice |= cascade.mTwice[s] ? 1u << s : 0u;
  switch (Pattern(cascade.mSections, twice)) {
  case Pattern(2, 0): RunPath<V, Stride, Groups, 2, 0>(cascade, in, out, frames); break;
  case Pattern(4, 0b1000): RunPath<V, Stride, Groups, 4, 0b1000>(cascade, in, out, frames); break;
  case Pattern(5, 0b10000): RunPath<V, Stride, Groups, 5, 0b10000>(cascade, in, out, frames); break;
  case Pattern(5, 0b00110): RunPath<V, Stride, Groups, 5, 0b00110>(cascade, in, out, frames); break;
  case Pattern(5, 0b01110): RunPath<V, Stride, Groups, 5, 0b01110>(cascade, in, out, frames); break;
  case Pattern(6, 0b100000): RunPath<V, Stride, Groups, 6, 0b100000>(cascade, in, out, frames); break;
  default: RunPath<V, Stride, Groups, SectionCascade::kMaxSections, kTwiceAtRunTime>(cascade, in, out, frames); break;
  }
}

// The layout Begin chose: Stride lanes per section, Groups vectors side by side.
template <class V>
inline void RunChannels(SectionCascade& cascade, const double* const* in, double* const* out, int frames)
{
  constexpr int kWidth = sizeof(V) / sizeof(double);
  const int groups = cascade.mSpan / cascade.mStride;
  if (cascade.mStride == 2 && groups == 1)
    RunPatterns<V, 2, 1>(cascade, in, out, frames);
  else if constexpr (kWidth == 2)
    groups == 2 ? RunPatterns<V, 2, 2>(cascade, in, out, frames) : RunPatterns<V, 2, 3>(cascade, in, out, frames);
  else if constexpr (kWidth == 4)
    groups == 1 ? RunPatterns<V, 4, 1>(cascade, in, out, frames) : RunPatterns<V, 4, 2>(cascade, in, out, frames);
  else
    cascade.mStride == 4 ? RunPatterns<V, 4, 1>(cascade, in, out, frames)
                         : RunPatterns<V, 8, 1>(cascade, in, out, frames);
}

// Two-lane vectors with separate multiplies and adds: the plain path.
void RunTwoLanes(SectionCascade& cascade, const double* const* in, double* const* out, int frames)
{
  RunChannels<Double2>(cascade, in, out, frames);
}

#if defined(__x86_64__) && defined(__GNUC__)

void RunFourLanes(SectionCascade& cascade, const double* const* in, double* const* out, int frames)
{
  RunChannels<Double4>(cascade, in, out, frames);
}

void RunEightLanes(SectionCascade& cascade, const double* const* in, double* const* out, int frames)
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
