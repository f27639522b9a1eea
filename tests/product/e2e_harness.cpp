// End to end through the harness host and the real module: audio files rendered in each mode and
// channel configuration, bypass, and the state carried from one harness run to the next.

#include "host/commands/HostCommands.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr double kRate = 48000.0;
constexpr int kFrames = 12000;
const double kAmplitude = std::pow(10.0, -23.0 / 20.0);

class Harness : public ::testing::Test
{
protected:
  // mkdtemp fills in the XXXXXX of pattern in place, so pattern then holds a fresh folder for this
  // test. XDG_DATA_HOME points inside it, so user data written by the runs lands where TearDown
  // removes it.
  void SetUp() override
  {
    char pattern[] = "/tmp/brelvo-e2e-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    mFolder = pattern;
    setenv("XDG_DATA_HOME", (mFolder + "/data").c_str(), 1);
  }
  void TearDown() override
  {
    // The error_code overload keeps a failed removal from throwing during teardown.
    std::error_code ignored;
    std::filesystem::remove_all(mFolder, ignored);
  }

  std::string Path(const std::string& name) const { return mFolder + "/" + name; }

  // A 1 kHz sine at -23 dBFS in every channel.
  void WriteSine(const std::string& path, int channels) const
  {
    SF_INFO info = {};
    info.samplerate = int(kRate);
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr);
    // The frames are interleaved: the sample of frame i for channel c sits at i * channels + c.
    std::vector<float> frames(std::size_t(kFrames) * channels);
    // At 48 kHz a 1 kHz sine has 48 samples per period, so frame 12 lands on the crest and the
    // peak equals kAmplitude (about 0.0708). The 12000 frames hold 250 whole periods.
    for (int i = 0; i < kFrames; ++i)
      for (int c = 0; c < channels; ++c)
        frames[std::size_t(i) * channels + c] = float(kAmplitude * std::sin(2.0 * M_PI * 1000.0 * i / kRate));
    sf_writef_float(file, frames.data(), kFrames);
    sf_close(file);
  }

  // Peak of each channel of a rendered file.
  std::vector<double> ChannelPeaks(const std::string& path) const
  {
    SF_INFO info = {};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    EXPECT_NE(file, nullptr);
    // On an open failure an empty vector comes back, so the caller's size check fails instead of
    // reading a null file.
    if (!file) return {};
    std::vector<float> frames(std::size_t(info.frames) * info.channels);
    sf_readf_float(file, frames.data(), info.frames);
    sf_close(file);
    std::vector<double> peaks(info.channels, 0.0);
    for (std::size_t i = 0; i < frames.size(); ++i)
      peaks[i % info.channels] = std::max(peaks[i % info.channels], double(std::fabs(frames[i])));
    return peaks;
  }

  int Run(std::vector<std::string> args)
  {
    std::ostringstream out, err;
    // A non-zero status fails the test with the host's error text attached. It is also returned so
    // that callers can ASSERT on it and stop early.
    const int status = RunBrelvoHost(args, BRELVO_MODULE_PATH, out, err);
    EXPECT_EQ(status, 0) << err.str();
    return status;
  }

  std::string mFolder;
};

}  // namespace

TEST_F(Harness, EachModeAndConfigurationPassesOnlyItsRoutedChannels)
{
  const char* modes[] = {"RMS", "EBU", "DIAL"};
  for (int channels : {1, 2, 4, 5, 6}) {
    const std::string in = Path("in" + std::to_string(channels) + ".wav");
    WriteSine(in, channels);
    for (const char* mode : modes) {
      SCOPED_TRACE(std::string(mode) + " with " + std::to_string(channels) + " channels");
      const std::string out = Path("out.wav");
      // The default configurations route the first two positions ("Stereo", "2.0").
      ASSERT_EQ(Run({"render", in, out, "--set", std::string("Type=") + mode}), 0);
      const std::vector<double> peaks = ChannelPeaks(out);
      // The rendered file must keep the input's channel count even though only two channels carry
      // signal.
      ASSERT_EQ(int(peaks.size()), channels);
      for (int c = 0; c < channels; ++c) {
        if (c < 2) {
          EXPECT_NEAR(peaks[c], kAmplitude, 1e-4) << "channel " << c;
        } else {
          // Unrouted channels must be exactly silent, not merely quiet.
          EXPECT_EQ(peaks[c], 0.0) << "channel " << c;
        }
      }
    }
  }
}

TEST_F(Harness, GainConfigurationAndBypass)
{
  const std::string in = Path("in.wav"), out = Path("out.wav");
  WriteSine(in, 6);

  ASSERT_EQ(
      Run({"render", in, out, "--set", "Type=EBU", "--set", "EBU Channel Config=5.1", "--set", "EBU Gain=6.0206"}), 0);
  for (double peak : ChannelPeaks(out)) EXPECT_NEAR(peak, 2.0 * kAmplitude, 1e-4);

  ASSERT_EQ(Run({"render", in, out, "--set", "RMS Channel Config=Right"}), 0);
  std::vector<double> peaks = ChannelPeaks(out);
  // "Right" routes only the second position, so channel 0 comes out as exact zeros.
  EXPECT_EQ(peaks[0], 0.0);
  EXPECT_NEAR(peaks[1], kAmplitude, 1e-4);

  // Bypassed, every channel passes untouched whatever the routing says.
  ASSERT_EQ(Run({"render", in, out, "--set", "RMS Channel Config=Right", "--bypass"}), 0);
  // The tolerance is tighter here because the samples should pass through unchanged.
  for (double peak : ChannelPeaks(out)) EXPECT_NEAR(peak, kAmplitude, 1e-6);
}

TEST_F(Harness, StateSavedByOneRunIsRestoredByTheNext)
{
  const std::string in = Path("in.wav"), out = Path("out.wav"), state = Path("state.bin");
  WriteSine(in, 2);
  // "1.0" routes only the first channel, and -6.0206 dB halves its amplitude.
  ASSERT_EQ(Run({"render", in, out, "--set", "Type=DIAL", "--set", "Dial Channel Config=1.0", "--set",
                 "Dial Gain=-6.0206", "--state-out", state}),
            0);

  // This run sets no parameter, so channel 0 at half amplitude and a silent channel 1 can only
  // come from the saved state.
  ASSERT_EQ(Run({"render", in, out, "--state-in", state}), 0);
  const std::vector<double> peaks = ChannelPeaks(out);
  EXPECT_NEAR(peaks[0], 0.5 * kAmplitude, 1e-4);
  EXPECT_EQ(peaks[1], 0.0);
}
