#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "engine/dialog/DialogGate.h"
#include "engine/dialog/SpeechDetector.h"
#include "tests/engine/GeneratedAudio.h"

namespace {
std::atomic<long> gAllocations{0};
}

// Counts every allocation of this test program, to show what Reset does not do.
void* operator new(std::size_t size)
{
  ++gAllocations;
  if (void* memory = std::malloc(size ? size : 1)) return memory;
  throw std::bad_alloc();
}
// The replaced operator new above hands out malloc memory, so free is its match.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* memory) noexcept
{
  std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept
{
  std::free(memory);
}
#pragma GCC diagnostic pop

namespace {

constexpr int kRates[] = {32000, 44100, 48000};

bool HasValue(const DialogGate& gate)
{
  return gate.mWritePos > 0 || gate.mWrapped != 0;
}

TEST(BlockDelayLine, DelaysClampsAndKeepsItsPosition)
{
  BlockDelayLine line;
  EXPECT_EQ(line.Process(4.0), 4.0) << "length 0 passes through";
  line.SetLength(3);
  const double outputs[] = {line.Process(1.0), line.Process(2.0), line.Process(3.0), line.Process(4.0),
                            line.Process(5.0)};
  const double expected[] = {0.0, 0.0, 0.0, 1.0, 2.0};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(outputs[i], expected[i]) << i;

  line.SetLength(2);  // position 2 lies outside the new length
  EXPECT_LT(line.mPos, line.mLength);
  line.Process(6.0);
  line.Process(7.0);
  EXPECT_EQ(line.Process(8.0), 6.0);

  line.SetLength(1000);
  EXPECT_EQ(line.mLength, 128);
  line.SetLength(-3);
  EXPECT_EQ(line.mLength, 0);
  EXPECT_EQ(line.mPos, 0);
}

TEST(DialogGate, DisabledAtUnsupportedRates)
{
  for (double rate : {96000.0, 88200.0, 22050.0, 31999.9}) {
    DialogGate gate;
    EXPECT_FALSE(gate.Init(36000, int(rate / 10), rate)) << rate;
    const std::vector<float> block(size_t(rate / 10), 0.1f);
    for (int i = 0; i < 30; ++i) EXPECT_FALSE(gate.ProcessBlock(block.data(), 1.0)) << rate;
    EXPECT_EQ(gate.mBlockCount, 0);
    EXPECT_EQ(gate.mSpeechBlockCount, 0);
    EXPECT_FALSE(HasValue(gate)) << rate;
    EXPECT_EQ(gate.mDetector.Data(), nullptr);
  }
  // A gate with results, re-initialised at an unsupported rate, keeps none of them.
  DialogGate gate;
  ASSERT_TRUE(gate.Init(36000, 4800, 48000.0));
  gate.ProcessDecision(1, 1.0);
  ASSERT_TRUE(HasValue(gate));
  gate.mWrapped = 1;
  EXPECT_FALSE(gate.Init(36000, 9600, 96000.0));
  EXPECT_FALSE(HasValue(gate));
  EXPECT_EQ(gate.mBlockCount, 0);
  EXPECT_TRUE(gate.Init(36000, 4410, 44100.0)) << "a supported rate enables it again";
}

TEST(DialogGate, LatencyIsTwentyOneBlocksAtEveryRate)
{
  for (int rate : kRates) {
    DialogGate gate;
    ASSERT_TRUE(gate.Init(36000, rate / 10, rate));
    EXPECT_EQ(gate.mLatencyBlocks, 21) << rate;
    EXPECT_EQ(gate.mMomentaryDelay.mLength, 21) << rate;
    EXPECT_EQ(gate.mShortTermDelay.mLength, 21) << rate;
  }
}

TEST(DialogGate, IntegratesDelayedPowersOfSpeechBlocks)
{
  DialogGate gate;
  ASSERT_TRUE(gate.Init(36000, 4800, 48000.0));
  // Block i carries the power i + 1; it lines up with the decision 21 blocks later. Every block
  // counts, the first 21 after construction too.
  EXPECT_FALSE(gate.ProcessDecision(-1, 1.0));
  for (int i = 1; i < 21; ++i) gate.ProcessDecision(0, i + 1.0);
  EXPECT_EQ(gate.mBlockCount, 21);
  EXPECT_EQ(gate.mSpeechBlockCount, 0);
  EXPECT_FALSE(HasValue(gate)) << "no speech block stored yet: the percentage has no value";

  EXPECT_TRUE(gate.ProcessDecision(1, 22.0));  // pairs with block 0's power 1
  EXPECT_TRUE(gate.ProcessDecision(1, 23.0));  // pairs with power 2
  EXPECT_TRUE(HasValue(gate));
  EXPECT_DOUBLE_EQ(gate.mSpeechMeanSquare, 1.5);
  gate.ProcessDecision(0, 24.0);
  EXPECT_DOUBLE_EQ(gate.mSpeechMeanSquare, 1.5) << "no-speech blocks change the block count only";
  EXPECT_EQ(gate.mBlockCount, 24);
  EXPECT_EQ(gate.mSpeechBlockCount, 2);
}

TEST(DialogGate, ZerosAfterConstructionCountAndLowerTheMean)
{
  DialogGate gate;
  ASSERT_TRUE(gate.Init(36000, 4800, 48000.0));
  // The delay line starts with zeros: the first 21 speech decisions pair with them, and no level
  // gate keeps them out.
  for (int i = 0; i < 21; ++i) EXPECT_TRUE(gate.ProcessDecision(1, 4.0)) << i;
  EXPECT_TRUE(HasValue(gate));
  EXPECT_EQ(gate.mSpeechMeanSquare, 0.0);
  EXPECT_EQ(gate.mBlockCount, 21);
  EXPECT_EQ(gate.mSpeechBlockCount, 21);
  gate.ProcessDecision(1, 4.0);
  EXPECT_DOUBLE_EQ(gate.mSpeechMeanSquare, 4.0 / 22.0);
}

TEST(DialogGate, RingWrapsAtItsCapacity)
{
  DialogGate gate;
  ASSERT_TRUE(gate.Init(36000, 4800, 48000.0));
  gate.mMomentaryDelay.SetLength(0);  // powers straight through, to count ring entries plainly
  for (int i = 0; i < 36000; ++i) gate.ProcessDecision(1, 1.0);
  EXPECT_EQ(gate.mWrapped, 1);
  EXPECT_EQ(gate.mWritePos, 0);
  EXPECT_DOUBLE_EQ(gate.mSpeechMeanSquare, 1.0);
  gate.ProcessDecision(1, 36001.0);  // replaces the oldest 1.0
  EXPECT_EQ(gate.mWrapped, 1);
  EXPECT_TRUE(HasValue(gate));
  EXPECT_DOUBLE_EQ(gate.mSpeechMeanSquare, (35999.0 + 36001.0) / 36000.0);
  EXPECT_EQ(gate.mSpeechBlockCount, 36001);
}

TEST(DialogGate, ResetRestoresTheWarmDetectorWithoutAllocating)
{
  for (int rate : kRates) {
    const int blockLength = rate / 10;
    DialogGate gate;
    ASSERT_TRUE(gate.Init(36000, blockLength, rate));
    const auto noise = generated::WhiteNoise(rate, 3.0, 0.2f);
    for (size_t i = 0; i + blockLength <= noise.size(); i += blockLength) gate.ProcessBlock(noise.data() + i, 0.5);
    ASSERT_GT(gate.mBlockCount, 0);

    const void* detector = gate.mDetector.Data();
    const long before = gAllocations.load();
    gate.Reset();
    EXPECT_EQ(gAllocations.load(), before) << rate;
    EXPECT_EQ(gate.mDetector.Data(), detector);
    EXPECT_EQ(gate.mBlockCount, 0);
    EXPECT_FALSE(HasValue(gate));

    // The restored state is exactly a fresh detector after blocks of silence up to its first
    // decision, as a reset that measured the latency again would leave it.
    std::vector<unsigned char> fresh(size_t(gate.mDetector.Size()) + 16);
    auto* aligned = reinterpret_cast<unsigned char*>((reinterpret_cast<uintptr_t>(fresh.data()) + 15) & ~uintptr_t(15));
    ASSERT_EQ(SpeechDetector::Init(aligned, gate.mDetector.Size(), rate, blockLength), 0);
    const std::vector<float> silence(size_t(blockLength), 0.0f);
    while (SpeechDetector::Process(aligned, silence.data(), blockLength) == -1) {}
    EXPECT_EQ(std::memcmp(aligned, gate.mDetector.Data(), size_t(gate.mDetector.Size())), 0) << rate;
  }
}

TEST(DialogGate, ResetKeepsTheDelayLines)
{
  DialogGate gate;
  ASSERT_TRUE(gate.Init(36000, 4800, 48000.0));
  // 30 blocks before the reset carry the powers 1 .. 30 (the S-window values 101 .. 130).
  for (int i = 1; i <= 30; ++i) {
    gate.ProcessDecision(0, i);
    gate.mShortTermDelay.Process(100.0 + i);
  }
  gate.Reset();
  EXPECT_FALSE(HasValue(gate));
  EXPECT_EQ(gate.mBlockCount, 0);
  // The 21 decisions after it pair with the last 21 values from before it, oldest first.
  for (int i = 0; i < 21; ++i) {
    ASSERT_TRUE(gate.ProcessDecision(1, 0.5));
    ASSERT_EQ(gate.mRing[i], 10.0 + i) << i;
    ASSERT_EQ(gate.mShortTermDelay.Process(0.5), 110.0 + i) << i;
  }
  EXPECT_DOUBLE_EQ(gate.mSpeechMeanSquare, 20.0);  // mean of 10 .. 30
  EXPECT_EQ(gate.mBlockCount, 21);
  gate.ProcessDecision(1, 0.5);
  EXPECT_EQ(gate.mRing[21], 0.5) << "then the powers from after the reset";
}

}  // namespace
