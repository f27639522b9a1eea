#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "engine/dialog/CallerMemory.h"
#include "engine/dialog/Resampler16k.h"
#include "engine/dialog/RingBuffer.h"
#include "tests/engine/VectorWidths.h"

namespace {

struct RateCase
{
  int rate;
  int taps;
  int up;
  int inFrame;
  float begin[3];
  float centre[3];
  double stopbandFrom;
  double passbandRippleDb;  // up to 6.5 kHz: the 32 kHz table reaches about 0.0012 dB there
};

const RateCase kCases[] = {
    {32000,
     129,
     1,
     2048,
     {5.45650209e-06f, 7.55678684e-06f, -1.03597586e-05f},
     {0.310663134f, 0.443758249f, 0.310663134f},
     8000.0,
     0.0015},
    {44100,
     28225,
     160,
     2823,
     {-4.54467909e-06f, -4.56619046e-06f, -4.58756904e-06f},
     {0.332200974f, 0.332203358f, 0.332200974f},
     8200.0,
     0.0004},
    {48000,
     193,
     1,
     3072,
     {-2.66349571e-06f, -6.27238114e-06f, -4.38922007e-06f},
     {0.260703921f, 0.307225883f, 0.260703921f},
     8200.0,
     0.0004},
};

// Gain of the prototype at an input-side frequency, relative to its DC gain.
double ResponseDb(const float* h, int taps, double frequency, double filterRate)
{
  std::complex<double> sum = 0.0;
  const std::complex<double> step = std::polar(1.0, -2.0 * M_PI * frequency / filterRate);
  std::complex<double> rotation = 1.0;
  double dc = 0.0;
  for (int i = 0; i < taps; ++i) {
    sum += double(h[i]) * rotation;
    rotation *= step;
    dc += h[i];
  }
  return 20.0 * std::log10(std::abs(sum) / dc);
}

TEST(Resampler16k, TablesMatchCheckValues)
{
  for (const RateCase& c : kCases) {
    int taps = 0;
    const float* h = Resampler16k::Coefficients(c.rate, &taps);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(taps, c.taps);
    const int centre = (taps - 1) / 2;
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(h[i], c.begin[i], 3e-8) << c.rate << " begin " << i;
      EXPECT_NEAR(h[centre - 1 + i], c.centre[i], 3e-8) << c.rate << " centre " << i;
    }
    double sum = 0.0;
    for (int i = 0; i < taps; ++i) {
      sum += h[i];
      ASSERT_EQ(h[i], h[taps - 1 - i]) << c.rate << " symmetric at " << i;
    }
    EXPECT_NEAR(sum, 0.99 * c.up, 1e-4 * c.up) << c.rate;
  }
}

TEST(Resampler16k, PassbandEdgeAndStopband)
{
  for (const RateCase& c : kCases) {
    int taps = 0;
    const float* h = Resampler16k::Coefficients(c.rate, &taps);
    const double filterRate = double(c.up) * c.rate;
    for (double f = 0.0; f <= 6500.0; f += 250.0)
      EXPECT_LT(std::fabs(ResponseDb(h, taps, f, filterRate)), c.passbandRippleDb) << c.rate << " at " << f;
    EXPECT_GT(ResponseDb(h, taps, 7000.0, filterRate), -3.0) << c.rate;
    EXPECT_LT(ResponseDb(h, taps, 7400.0, filterRate), -3.0) << c.rate;
    for (double f = c.stopbandFrom; f <= 16000.0; f += 200.0)
      EXPECT_LT(ResponseDb(h, taps, f, filterRate), -87.0) << c.rate << " at " << f;
  }
}

TEST(Resampler16k, SizesAndRefusals)
{
  for (const RateCase& c : kCases) {
    int inFrame = 0;
    // The fields, then 256 kept inputs, one call's inputs and a spare, in whole vectors, and
    // sixteen floats that passes reading whole 64-byte blocks may touch.
    EXPECT_EQ(Resampler16k::GetMemSize(c.rate, 16000, 1024, &inFrame),
              64 + 4 * ((256 + c.inFrame + 1 + 3) & ~3) + 4 * 16)
        << c.rate;
    EXPECT_EQ(inFrame, c.inFrame) << c.rate;
  }
  int inFrame = -7;
  EXPECT_EQ(Resampler16k::GetMemSize(96000, 16000, 1024, &inFrame), 0);
  EXPECT_EQ(Resampler16k::GetMemSize(48000, 8000, 1024, &inFrame), 0);
  EXPECT_EQ(inFrame, -7);
  AlignedBlock block;
  block.Allocate(20000);
  EXPECT_EQ(Resampler16k::Init(block.Data(), block.Size(), 1024, 22050, 16000), -1);
  EXPECT_EQ(Resampler16k::Init(block.Data(), 100, 1024, 48000, 16000), -1) << "too small";
  ASSERT_EQ(Resampler16k::Init(block.Data(), block.Size(), 1024, 48000, 16000), 0);
  auto* resampler = InCallerMemory<Resampler16k>(block.Data());
  std::vector<float> in(4000), out(1024);
  EXPECT_EQ(resampler->Process(3071, in.data(), out.data()), -1) << "short frame refused";
}

// Runs frames of a sine through the resampler; returns the inputs each frame took.
std::vector<int> RunSine(int rate, int frames, double frequency, std::vector<float>& output)
{
  AlignedBlock block;
  block.Allocate(Resampler16k::GetMemSize(rate, 16000, 1024, nullptr));
  EXPECT_EQ(Resampler16k::Init(block.Data(), block.Size(), 1024, rate, 16000), 0);
  auto* resampler = InCallerMemory<Resampler16k>(block.Data());
  std::vector<int> taken;
  std::vector<float> in(4096);
  output.assign(size_t(frames) * 1024, 0.0f);
  long position = 0;
  for (int frame = 0; frame < frames; ++frame) {
    const int need = resampler->GetInputFrameSize();
    for (int i = 0; i < need; ++i) in[i] = float(std::sin(2.0 * M_PI * frequency * (position + i) / rate));
    EXPECT_EQ(resampler->Process(need, in.data(), output.data() + size_t(frame) * 1024), 0);
    taken.push_back(need);
    position += need;
  }
  return taken;
}

TEST(Resampler16k, FramesTakeTheirShareOfInput)
{
  std::vector<float> output;
  for (const RateCase& c : kCases) {
    const int frames = 40;
    const auto taken = RunSine(c.rate, frames, 1000.0, output);
    long total = 0;
    for (int need : taken) {
      total += need;
      EXPECT_TRUE(need == c.inFrame || (c.up > 1 && need == c.inFrame - 1)) << c.rate << " " << need;
    }
    // Exactly rate / 16000 inputs per output on average, give or take the pending sample.
    EXPECT_NEAR(double(total), frames * 1024.0 * c.rate / 16000.0, 1.0) << c.rate;
    // A 1 kHz sine comes out at the DC gain of 0.99 once the filter is filled.
    float peak = 0.0f;
    for (size_t i = 4096; i < output.size(); ++i) peak = std::max(peak, std::fabs(output[i]));
    EXPECT_NEAR(peak, 0.99f, 0.002f) << c.rate;
  }
}

// The resampler written out plainly, one output and one coefficient at a time.
struct PlainResampler
{
  PlainResampler(const float* coefficients, int n, int l, int m) : h(coefficients), taps(n), up(l), down(m) {}

  const float* h;
  int taps, up, down;
  std::vector<float> history = std::vector<float>(256, 0.0f);
  unsigned phase = 0, newest = 0;
  bool started = false;
  std::vector<float> pending;

  std::vector<float> Frame(const std::vector<float>& input)
  {
    std::vector<float> queue = pending;
    queue.insert(queue.end(), input.begin(), input.end());
    size_t next = 0;
    if (!started) {
      history[0] = queue[next++];
      started = true;
    }
    std::vector<float> out(1024);
    for (float& value : out) {
      double sum = 0.0;
      unsigned index = newest;
      for (int t = int(phase); t < taps; t += up, index = (index + 255) % 256) sum += double(h[t]) * history[index];
      value = float(sum);
      for (phase += down; phase > unsigned(up); phase -= up) {
        newest = (newest + 1) % 256;
        history[newest] = queue[next++];
      }
    }
    pending.assign(queue.begin() + long(next), queue.end());
    return out;
  }
};

TEST(Resampler16k, MatchesThePlainFilterAtEveryRate)
{
  std::mt19937 random(3);
  std::uniform_real_distribution<float> uniform(-20000.0f, 20000.0f);
  for (const RateCase& c : kCases) {
    int taps = 0;
    const float* h = Resampler16k::Coefficients(c.rate, &taps);
    PlainResampler plain(h, taps, c.up, c.rate == 44100 ? 441 : c.rate / 16000);
    AlignedBlock block;
    block.Allocate(Resampler16k::GetMemSize(c.rate, 16000, 1024, nullptr));
    ASSERT_EQ(Resampler16k::Init(block.Data(), block.Size(), 1024, c.rate, 16000), 0);
    auto* resampler = InCallerMemory<Resampler16k>(block.Data());
    std::vector<float> out(1024);
    for (int frame = 0; frame < 6; ++frame) {
      std::vector<float> in(size_t(resampler->GetInputFrameSize()));
      for (float& v : in) v = uniform(random);
      ASSERT_EQ(resampler->Process(int(in.size()), in.data(), out.data()), 0);
      const auto expected = plain.Frame(in);
      ASSERT_EQ(plain.pending.size(), size_t(resampler->mPendingFlag)) << c.rate;
      // Summed in another order: equal to single-precision rounding of the sums.
      for (int j = 0; j < 1024; ++j)
        ASSERT_NEAR(out[j], expected[j], 0.05) << c.rate << " frame " << frame << " output " << j;
    }
  }
}

struct AlignedDelete
{
  void operator()(unsigned char* memory) const { ::operator delete (memory, std::align_val_t{64}); }
};

// The passes that form several outputs at once against narrower ones, on the same input with
// exact zeros, a NaN and an infinity in it: the same value to the bit everywhere. Without
// upsampling, sixteen outputs a pass (where the processor has AVX-512) against four; these differ
// by where the window lies from a 64-byte boundary: memory at each 16-byte step from one, and at 8
// bytes past, which takes the pass for any window. At 44100 Hz, two outputs of their own phases
// a pass against one.
TEST(Resampler16k, WidePassesMatchNarrowPassesBitForBit)
{
  std::mt19937 random(5);
  std::uniform_real_distribution<float> uniform(-20000.0f, 20000.0f);
  for (int rate : {32000, 48000, 44100})
    for (int shift : {0, 16, 32, 48, 8}) {
      SCOPED_TRACE("rate " + std::to_string(rate) + ", bytes from a 64-byte boundary " + std::to_string(shift));
      AlignedBlock plain;
      const int bytes = Resampler16k::GetMemSize(rate, 16000, 1024, nullptr);
      plain.Allocate(bytes);
      // Ends where the allocation ends, so that the sanitizer sees any read past the memory.
      std::unique_ptr<unsigned char, AlignedDelete> shifted(
          static_cast<unsigned char*>(::operator new (size_t(shift + bytes), std::align_val_t{64})));
      unsigned char* at = shifted.get() + shift;
      ASSERT_EQ(Resampler16k::Init(at, bytes, 1024, rate, 16000), 0);
      ASSERT_EQ(Resampler16k::Init(plain.Data(), bytes, 1024, rate, 16000), 0);
      auto* wide = InCallerMemory<Resampler16k>(at);
      auto* narrow = InCallerMemory<Resampler16k>(plain.Data());
      narrow->mWidePasses = 0;
      std::vector<float> outWide(1024), outNarrow(1024);
      for (int frame = 0; frame < 5; ++frame) {
        std::vector<float> in(size_t(wide->GetInputFrameSize()));
        for (size_t i = 0; i < in.size(); ++i) in[i] = i % 7 == 3 ? 0.0f : uniform(random);
        if (frame == 3) {
          in[100] = std::numeric_limits<float>::quiet_NaN();
          in[2000] = std::numeric_limits<float>::infinity();
        }
        ASSERT_EQ(wide->Process(int(in.size()), in.data(), outWide.data()), 0);
        ASSERT_EQ(narrow->Process(int(in.size()), in.data(), outNarrow.data()), 0);
        for (int j = 0; j < 1024; ++j) {
          if (std::isnan(outNarrow[size_t(j)])) {
            ASSERT_TRUE(std::isnan(outWide[size_t(j)])) << rate << " frame " << frame << " output " << j;
            continue;
          }
          ASSERT_EQ(outWide[size_t(j)], outNarrow[size_t(j)]) << rate << " frame " << frame << " output " << j;
        }
      }
    }
  SKIP_WIDER_PATHS_NOT_RUN();
}

TEST(RingBuffer, WrapsAndCounts)
{
  AlignedBlock block;
  block.Allocate(RingBuffer::GetMemSize(8));
  ASSERT_EQ(RingBuffer::Init(block.Data(), block.Size(), 8), 0);
  EXPECT_EQ(RingBuffer::Init(block.Data(), block.Size() - 1, 8), -1);
  auto* ring = InCallerMemory<RingBuffer>(block.Data());
  const float first[6] = {1, 2, 3, 4, 5, 6};
  const float second[5] = {7, 8, 9, 10, 11};
  float out[8] = {};
  ring->Write(first, 6);
  ring->Read(out, 4);
  EXPECT_EQ(ring->GetCount(), 2);
  ring->Write(second, 5);  // wraps at the capacity
  EXPECT_EQ(ring->GetCount(), 7);
  ring->Read(out, 7);  // reads across the end
  const float expected[7] = {5, 6, 7, 8, 9, 10, 11};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(out[i], expected[i]) << i;
  EXPECT_EQ(ring->GetCount(), 0);
}

}  // namespace
