/*
 * Tests the speech detector, which lives in one caller-allocated block of GetMemSize bytes. Init
 * places its parts at offsets recorded in mLayout. Process accepts any number of input samples,
 * passes them through a FIFO and a resampler into 16 kHz frames, and computes seven features per
 * frame. It returns -1 until the first decision and the classifier's 0 or 1 after that. Tests read
 * parts through their offsets to check layout, alignment and the zeroing of quiet input, and
 * compare copied and unevenly fed detectors. They also check detection of generated speech against
 * noise, tone and music.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "engine/dialog/CallerMemory.h"
#include "engine/dialog/EnergyFeatures.h"
#include "engine/dialog/Resampler16k.h"
#include "engine/dialog/RingBuffer.h"
#include "engine/dialog/SpectralFeatures.h"
#include "engine/dialog/SpeechClassifier.h"
#include "engine/dialog/SpeechDetector.h"
#include "engine/dialog/ZeroCrossingFeatures.h"
#include "tests/engine/GeneratedAudio.h"

namespace {

// Rates the detector accepts; 96 kHz is refused further down.
constexpr int kRates[] = {32000, 44100, 48000};

struct Detector
{
  AlignedBlock block;
  int blockLength;
  Detector(int rate, int length) : blockLength(length)
  {
    block.Allocate(SpeechDetector::GetMemSize(rate, length));
    EXPECT_EQ(SpeechDetector::Init(block.Data(), block.Size(), rate, length), 0);
  }
  int Process(const float* x, int n) { return SpeechDetector::Process(block.Data(), x, n); }
  // Part reinterprets the block at a layout offset, so tests read the resampler, FIFO, frame and
  // classifier state directly.
  SpeechDetector& State() { return *InCallerMemory<SpeechDetector>(block.Data()); }
  template <class T>
  T* Part(int offset)
  {
    return reinterpret_cast<T*>(static_cast<unsigned char*>(block.Data()) + offset);
  }
};

// Decisions for consecutive 100 ms blocks of a signal.
std::vector<int> Decide(int rate, const std::vector<float>& signal)
{
  // Blocks are rate / 10 samples, 100 ms: 4800 at 48 kHz.
  Detector detector(rate, rate / 10);
  std::vector<int> decisions;
  // A trailing partial block is not processed.
  for (size_t i = 0; i + detector.blockLength <= signal.size(); i += detector.blockLength)
    decisions.push_back(detector.Process(signal.data() + i, detector.blockLength));
  return decisions;
}

// Share of speech decisions after the first decision.
double SpeechShare(const std::vector<int>& decisions)
{
  int decided = 0, speech = 0;
  for (int decision : decisions) {
    if (decision < 0) continue;
    ++decided;
    speech += decision;
  }
  // Gives -1 when every decision was -1.
  return decided ? double(speech) / decided : -1.0;
}

TEST(SpeechDetector, FirstDecisionWithTheTwentyFirstBlockOfSilence)
{
  for (int rate : kRates) {
    Detector detector(rate, rate / 10);
    const std::vector<float> silence(rate / 10, 0.0f);
    // Twenty 100 ms blocks, two seconds, return -1 before any decision.
    for (int block = 1; block <= 20; ++block) ASSERT_EQ(detector.Process(silence.data(), rate / 10), -1) << rate;
    EXPECT_EQ(detector.Process(silence.data(), rate / 10), 0) << rate;
    // Silence makes all seven features zero, so the first stored vote is the classifier's silence
    // vote.
    for (float feature : detector.State().mFeatures) EXPECT_EQ(feature, 0.0f) << rate;
    const auto& classifier = *detector.Part<SpeechClassifier>(detector.State().mLayout.classifier);
    EXPECT_NEAR(classifier.mVotes[0], -0.8785f, 1e-4f) << rate;
  }
}

TEST(SpeechDetector, AudioBelowOneSixteenBitStepReachesTheResamplerAsZeros)
{
  Detector detector(48000, 4800);
  // Noise peaks at 0.9 of a 16-bit step, and sample 100 reaches only 0.99 of one, so no sample
  // reaches a step.
  std::vector<float> quiet = generated::WhiteNoise(48000, 0.5, 0.9f / 32768.0f);
  quiet[100] = 0.99f / 32768.0f;
  detector.Process(quiet.data(), 4800);
  const float* frame = detector.Part<float>(detector.State().mLayout.frame16k);
  for (int i = 0; i < SpeechDetector::kFrame; ++i) ASSERT_EQ(frame[i], 0.0f) << i;
  const auto& slope = *detector.Part<SpectralSlopeFeature>(detector.State().mLayout.slope);
  // With an all-zero frame the first slope is zero too.
  EXPECT_EQ(slope.mSlopes[0], 0.0f);
}

// One sample that reaches a 16-bit step keeps a quiet frame as it is, wherever it stands (the
// 44100 Hz frame of 2823 inputs ends in a run shorter than the check's stride); a NaN among quiet
// samples is passed over, so the frame is silence.
TEST(SpeechDetector, OneSampleAtAStepKeepsTheFrameWhereverItStands)
{
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct
  {
    int position;
    float steps;  // value in 16-bit steps
    bool silence;
  } cases[] = {{0, 1.0f, false},    {1500, -1.0f, false},   {2815, 1.0f, false}, {2816, -1.0f, false},
               {2822, 1.0f, false}, {2822, 0.999f, true},   {2823, 1.0f, true},  {1500, nan, true},
               {2822, nan, true},   {700, -INFINITY, false}};
  // At 44100 Hz the first frame holds inputs 0 to 2822, so 2815, 2816 and 2822 test its tail,
  // while 2823 lies outside the frame. 0.999 steps stays below the threshold, and minus infinity
  // counts as reaching it.
  for (const auto& c : cases) {
    Detector detector(44100, 4410);
    std::vector<float> quiet = generated::WhiteNoise(44100, 0.1, 0.5f / 32768.0f);
    quiet[size_t(c.position)] = c.steps / 32768.0f;
    detector.Process(quiet.data(), 4410);  // one frame of 2823 inputs
    const float* frame = detector.Part<float>(detector.State().mLayout.frame16k);
    bool zeros = true;
    for (int i = 0; i < SpeechDetector::kFrame; ++i) zeros = zeros && frame[i] == 0.0f;
    EXPECT_EQ(zeros, c.silence) << c.position << " " << c.steps;
  }
}

TEST(SpeechDetector, LayoutIsAlignedAndRefusesBadMemory)
{
  for (int rate : kRates) {
    const int blockLength = rate / 10;
    int inFrame = 0;
    // Fills inFrame with the resampler's input frame size.
    Resampler16k::GetMemSize(rate, 16000, 1024, &inFrame);
    // Never less than the packed sum of the parts; more only by the padding. The scaled samples
    // go straight into the FIFO and the input frames straight into the resampler's buffer, so
    // there are no buffers for them.
    const int packed = 10372 + 4424 + 516 + 520 + 1032 + 3588 + 5124 + 20 +
                       Resampler16k::GetMemSize(rate, 16000, 1024, nullptr) +
                       RingBuffer::GetMemSize(2 * std::max(inFrame, blockLength)) + 4248;
    const int size = SpeechDetector::GetMemSize(rate, blockLength);
    EXPECT_GE(size, packed) << rate;
    // 16 × 12 allows up to 16 bytes of padding at each of twelve places.
    EXPECT_LE(size, packed + 16 * 12) << rate;

    Detector detector(rate, blockLength);
    const SpeechDetector& state = detector.State();
    for (int offset :
         {state.mLayout.slope, state.mLayout.classifier, state.mLayout.energyPeriodicity, state.mLayout.energyDip,
          state.mLayout.envelopePeriodicity, state.mLayout.flux, state.mLayout.zeroCrossingMedian,
          state.mLayout.zeroCrossingSkew, state.mLayout.resampler, state.mLayout.frame16k, state.mLayout.fifo})
      EXPECT_EQ(offset % 16, 0) << rate << " offset " << offset;

    AlignedBlock memory;
    // Sixteen spare bytes keep `size` bytes available after the start four bytes in.
    memory.Allocate(size + 16);
    auto* bytes = static_cast<unsigned char*>(memory.Data());
    // Init refuses a block one byte short, a start four bytes off alignment, null memory and a
    // block length of zero.
    EXPECT_EQ(SpeechDetector::Init(bytes, size - 1, rate, blockLength), -1) << "too small";
    EXPECT_EQ(SpeechDetector::Init(bytes + 4, size, rate, blockLength), -1) << "misaligned";
    EXPECT_EQ(SpeechDetector::Init(nullptr, size, rate, blockLength), -1);
    EXPECT_EQ(SpeechDetector::Init(bytes, size, rate, 0), -1);
  }
  // 96 kHz gets a size of 0, and Init refuses it even with 200000 bytes.
  EXPECT_EQ(SpeechDetector::GetMemSize(96000, 9600), 0);
  AlignedBlock memory;
  memory.Allocate(200000);
  EXPECT_EQ(SpeechDetector::Init(memory.Data(), memory.Size(), 96000, 9600), -1);
}

TEST(SpeechDetector, CopiedBlockDecidesAlike)
{
  const auto speech = generated::Speech(44100);
  ASSERT_GT(speech.size(), 44100u * 10);
  const int block = 4410;
  Detector original(44100, block), copy(44100, block);
  size_t position = 0;
  for (; position < 44100u * 3; position += block) original.Process(speech.data() + position, block);
  // After three seconds the copy's memory is overwritten byte for byte. From then on both
  // detectors must return the same decision for every block.
  std::memcpy(copy.block.Data(), original.block.Data(), size_t(original.block.Size()));
  for (; position + block <= speech.size(); position += block)
    ASSERT_EQ(copy.Process(speech.data() + position, block), original.Process(speech.data() + position, block))
        << position;
}

TEST(SpeechDetector, LongAndUnevenCallsDecideAsBlocksDo)
{
  const auto speech = generated::Speech(48000);
  ASSERT_GT(speech.size(), 48000u * 10);
  Detector blocks(48000, 4800), uneven(48000, 4800);
  // The lengths cycle through 1, 4800, 12345, 999 and 7000 samples. The loop stops once fewer than
  // 12345 samples remain.
  const int calls[] = {1, 4800, 12345, 999, 7000};
  size_t position = 0;
  std::vector<int> got;
  for (int i = 0; position + 12345 <= speech.size(); ++i) {
    const int n = calls[i % 5];
    got.push_back(uneven.Process(speech.data() + position, n));
    position += n;
  }
  // The same samples in 100 ms blocks reach the same final decision.
  for (size_t p = 0; p + 4800 <= position; p += 4800) blocks.Process(speech.data() + p, 4800);
  // Feeds the remaining position % 4800 samples, so both detectors have seen exactly the same
  // input.
  blocks.Process(speech.data() + position - position % 4800, int(position % 4800));
  // A call with no samples returns the decision as it stands.
  EXPECT_EQ(got.back(), SpeechDetector::Process(blocks.block.Data(), nullptr, 0));
  EXPECT_EQ(blocks.State().mDecision, uneven.State().mDecision);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(blocks.State().mFeatures[i], uneven.State().mFeatures[i]) << i;
}

TEST(SpeechDetector, FifoStaysBelowOneFrameAfterEveryCall)
{
  for (int rate : kRates) {
    const auto noise = generated::WhiteNoise(rate, 4.0, 0.1f);
    Detector detector(rate, rate / 10);
    const auto* fifo = detector.Part<RingBuffer>(detector.State().mLayout.fifo);
    const auto* resampler = detector.Part<Resampler16k>(detector.State().mLayout.resampler);
    for (size_t i = 0; i + rate / 10 <= noise.size(); i += rate / 10) {
      detector.Process(noise.data() + i, rate / 10);
      // After every call the FIFO holds less than one resampler input frame, since each call
      // drains all whole frames.
      ASSERT_LT(fifo->GetCount(), resampler->GetInputFrameSize()) << rate;
    }
  }
}

TEST(SpeechDetector, SpokenSpeechIsSpeechAtEveryRate)
{
  for (int rate : kRates) {
    const auto decisions = Decide(rate, generated::Speech(rate));
    ASSERT_GT(decisions.size(), 200u) << rate;
    // The first 20 blocks give no decision, as with silence.
    for (int i = 0; i < 20; ++i) EXPECT_EQ(decisions[i], -1) << rate;
    // At least 90% of the decided blocks must be speech.
    EXPECT_GE(SpeechShare(decisions), 0.9) << rate;
  }
}

TEST(SpeechDetector, NoiseToneAndMusicAreNotSpeech)
{
  struct Case
  {
    const char* what;
    std::vector<float> signal;
  };
  for (int rate : kRates) {
    const Case cases[] = {
        {"white noise", generated::WhiteNoise(rate, 12.0, 0.3f)},
        {"pink noise", generated::PinkNoise(rate, 12.0, 0.3f)},
        {"sine", generated::Sine(rate, 12.0, 997.0, 0.5f)},
        {"music-like", generated::MusicLike(rate, 12.0)},
    };
    // At most 10% of the decided blocks may be speech.
    for (const Case& c : cases) EXPECT_LE(SpeechShare(Decide(rate, c.signal)), 0.1) << c.what << " at " << rate;
  }
}

}  // namespace
