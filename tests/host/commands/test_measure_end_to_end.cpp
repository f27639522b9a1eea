// The main job end to end: the harness program renders a file through the real module with the
// editor open and reports what the editor shows. A 1 kHz stereo tone at -23 dBFS and speech made
// by espeak-ng, in each mode: the readouts against the engine's own values (the "OUT:"
// parameters of the same run) and, for "EBU", against libebur128 on the same file; the snapshot's
// size and panel colour at two scales.
#include <ebur128.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>

#include "tests/engine/GeneratedAudio.h"
#include "tests/host/HostTestSupport.h"
#include "tests/host/ProgramRun.h"

namespace {

constexpr int kRate = 48000;

ProgramRun Measure(const std::vector<std::string>& args)
{
  ProgramSetup setup;
  const char* display = std::getenv("DISPLAY");
  setup.environment.push_back({"DISPLAY", display ? display : ""});
  std::vector<std::string> all = {"measure"};
  all.insert(all.end(), args.begin(), args.end());
  return RunProgram(BRELVO_HOST_PROGRAM, all, setup);
}

// The text after "key": in a JSON object printed by measure (a string without its quotes, or a
// number); empty when the key is missing.
std::string Field(const std::string& json, const std::string& key)
{
  const std::string quoted = "\"" + key + "\": ";
  const size_t at = json.find(quoted);
  if (at == std::string::npos) return "";
  size_t begin = at + quoted.size(), end;
  if (json[begin] == '"') {
    end = json.find('"', ++begin);
  } else {
    end = json.find_first_of(",}", begin);
  }
  return json.substr(begin, end - begin);
}

double Number(const std::string& text)
{
  return text.empty() ? NAN : std::strtod(text.c_str(), nullptr);
}

// Measures the bytes of a file from a pipe whose writer pauses before its last bytes (none: it
// writes them all at once, as cat does).
ProgramRun MeasureFromPipe(const std::string& bytes, size_t lastBytes, double pauseSeconds,
                           const std::vector<std::string>& args)
{
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return ProgramRun();
  ProgramSetup setup;
  const char* display = std::getenv("DISPLAY");
  setup.environment.push_back({"DISPLAY", display ? display : ""});
  setup.input = ends[0];
  std::vector<std::string> all = {"measure", "/dev/stdin"};
  all.insert(all.end(), args.begin(), args.end());
  const RunningProgram running = StartProgram(BRELVO_HOST_PROGRAM, all, setup);
  close(ends[0]);
  std::thread writer([&] {
    const size_t head = bytes.size() - lastBytes;
    bool written = write(ends[1], bytes.data(), head) == ssize_t(head);
    std::this_thread::sleep_for(std::chrono::duration<double>(pauseSeconds));
    written = written && write(ends[1], bytes.data() + head, lastBytes) == ssize_t(lastBytes);
    EXPECT_TRUE(written);
    close(ends[1]);
  });
  const ProgramRun run = FinishProgram(running);
  writer.join();
  return run;
}

struct Reference
{
  double integrated = 0.0, truePeak = 0.0;
};

Reference MeasureWithLibebur128(const Planar& signal)
{
  ebur128_state* state = ebur128_init(unsigned(signal.size()), kRate, EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK);
  std::vector<float> interleaved;
  for (size_t i = 0; i < signal[0].size(); ++i)
    for (const auto& channel : signal) interleaved.push_back(channel[i]);
  ebur128_add_frames_float(state, interleaved.data(), signal[0].size());
  Reference reference;
  ebur128_loudness_global(state, &reference.integrated);
  double peak = 0.0;
  for (unsigned c = 0; c < signal.size(); ++c) {
    double channelPeak = 0.0;
    ebur128_true_peak(state, c, &channelPeak);
    peak = std::max(peak, channelPeak);
  }
  reference.truePeak = 20.0 * std::log10(peak);
  ebur128_destroy(&state);
  return reference;
}

Planar Tone(double seconds)
{
  const float amplitude = float(std::pow(10.0, -23.0 / 20.0));
  Planar signal(2, std::vector<float>(size_t(seconds * kRate)));
  for (size_t i = 0; i < signal[0].size(); ++i)
    signal[0][i] = signal[1][i] = amplitude * float(std::sin(2.0 * M_PI * 1000.0 * double(i) / kRate));
  return signal;
}

struct MeasureEndToEnd : ::testing::Test
{
  void SetUp() override { ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "this test needs an X display (DISPLAY)"; }

  // Measures the file in the given mode; the JSON object, with the run checked.
  std::string MeasureJSON(const std::string& file, const char* mode)
  {
    const ProgramRun run = Measure({file, "--set", std::string("Type=") + mode, "--json"});
    EXPECT_EQ(run.status, 0) << run.err;
    return run.out;
  }

  TempFolder folder;
};

}  // namespace

TEST_F(MeasureEndToEnd, ToneInEachModeMatchesTheEngineAndTheReference)
{
  // 30 s: the engine counts the part-filled momentary windows of the first 300 ms as gated blocks
  // (about -0.02 LU here, -0.07 LU on 10 s), which the reference does not.
  const Planar tone = Tone(30.0);
  const std::string file = folder.File("tone.wav");
  ASSERT_TRUE(WriteWav(file, tone, kRate));

  const std::string rms = MeasureJSON(file, "RMS");
  EXPECT_EQ(Field(rms, "Peak Max"), "-23.0 dBFS") << rms;
  EXPECT_NEAR(Number(Field(rms, "RMS Integrated")), Number(Field(rms, "OUT:RMS IL")), 0.05) << rms;
  EXPECT_NEAR(Number(Field(rms, "True Peak Max")), Number(Field(rms, "OUT:RMS TP Max")), 0.05) << rms;
  EXPECT_NEAR(Number(Field(rms, "Crest")), Number(Field(rms, "OUT:RMS Crest")), 0.05) << rms;

  const std::string ebu = MeasureJSON(file, "EBU");
  const Reference reference = MeasureWithLibebur128(tone);
  const double integrated = Number(Field(ebu, "Integrated Loudness"));
  EXPECT_NEAR(integrated, Number(Field(ebu, "OUT:EBU IL")), 0.05) << ebu;
  EXPECT_NEAR(integrated, reference.integrated, 0.1) << ebu;
  EXPECT_NEAR(Number(Field(ebu, "True Peak Max")), reference.truePeak, 0.2) << ebu;
  EXPECT_EQ(Field(ebu, "Loudness Range"), "0.0 LU") << ebu;

  // A tone is no speech: the dialogue readouts that need speech have no value.
  const std::string dial = MeasureJSON(file, "DIAL");
  EXPECT_EQ(Field(dial, "Integrated Loudness (Dial)"), "--- LKFS") << dial;
  EXPECT_EQ(Field(dial, "Dialog Percentage"), "--- %") << dial;
  EXPECT_NEAR(Number(Field(dial, "Short-Term Loudness Max")), Number(Field(dial, "OUT:DIAL SL Max")), 0.05) << dial;
}

TEST_F(MeasureEndToEnd, SpeechInEachMode)
{
  const std::vector<float>& speech = generated::Speech(kRate);
  ASSERT_FALSE(speech.empty());
  const Planar signal = {speech, speech};
  const std::string file = folder.File("speech.wav");
  ASSERT_TRUE(WriteWav(file, signal, kRate));

  const std::string ebu = MeasureJSON(file, "EBU");
  const Reference reference = MeasureWithLibebur128(signal);
  EXPECT_NEAR(Number(Field(ebu, "Integrated Loudness")), reference.integrated, 0.1) << ebu;
  EXPECT_NEAR(Number(Field(ebu, "True Peak Max")), reference.truePeak, 0.2) << ebu;

  const std::string dial = MeasureJSON(file, "DIAL");
  const double percentage = Number(Field(dial, "Dialog Percentage"));
  EXPECT_GT(percentage, 50.0) << dial;
  EXPECT_NEAR(percentage, Number(Field(dial, "OUT:DIAL Percentage")), 0.5) << dial;
  EXPECT_NEAR(Number(Field(dial, "Integrated Loudness (Dial)")), Number(Field(dial, "OUT:DIAL IL")), 0.05) << dial;

  const std::string rms = MeasureJSON(file, "RMS");
  EXPECT_NEAR(Number(Field(rms, "RMS Integrated")), Number(Field(rms, "OUT:RMS IL")), 0.05) << rms;
  EXPECT_NEAR(Number(Field(rms, "Peak Max")), Number(Field(rms, "OUT:RMS Peak Max")), 0.05) << rms;
}

TEST_F(MeasureEndToEnd, SnapshotAtScalesOneAndTwoShowsTheModesPanel)
{
  const std::string file = folder.File("tone.wav");
  ASSERT_TRUE(WriteWav(file, Tone(1.0), kRate));
  struct Case
  {
    const char *mode, *scale;
    int width, height;
    unsigned colour;  // the mode's panel at a background pixel, 0xRRGGBB
  };
  const Case cases[] = {{"RMS", "1", 616, 352, 0xed9c2f}, {"EBU", "2", 1232, 704, 0x4b759f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    const std::string snapshot = folder.File(std::string(c.mode) + ".png");
    const ProgramRun run = Measure({file, "--set", std::string("Type=") + c.mode, "--set",
                                    std::string("GUI Scale=") + c.scale, "--snapshot", snapshot});
    ASSERT_EQ(run.status, 0) << run.err;
    GError* error = nullptr;
    GdkPixbuf* image = gdk_pixbuf_new_from_file(snapshot.c_str(), &error);
    ASSERT_TRUE(image) << (error ? error->message : "");
    EXPECT_EQ(gdk_pixbuf_get_width(image), c.width);
    EXPECT_EQ(gdk_pixbuf_get_height(image), c.height);
    // Left of the readouts, below the header strip.
    const int x = 3 * c.width / 616, y = 200 * c.height / 352;
    const guchar* pixel =
        gdk_pixbuf_get_pixels(image) + y * gdk_pixbuf_get_rowstride(image) + x * gdk_pixbuf_get_n_channels(image);
    EXPECT_EQ((unsigned(pixel[0]) << 16) | (unsigned(pixel[1]) << 8) | pixel[2], c.colour);
    g_object_unref(image);
  }
}

// The readings hold the last audio, also where it came after the last refresh period of the meters,
// whatever the timing of its arrival: 2.05 s of quiet noise, then 10 ms of a 0 dBFS tone.
TEST_F(MeasureEndToEnd, TheReadingsHoldTheLastAudioHoweverItArrives)
{
  const std::vector<float> noise = generated::WhiteNoise(kRate, 2.05, 0.01f);
  Planar signal(2, noise);
  for (auto& channel : signal)
    for (int i = 0; i < kRate / 100; ++i) channel.push_back(float(std::sin(2.0 * M_PI * 1000.0 * i / kRate)));
  const std::string file = folder.File("burst.wav");
  ASSERT_TRUE(WriteWav(file, signal, kRate));
  const std::string bytes = ReadTextFile(file);
  const size_t burstBytes = size_t(kRate / 100) * 2 * sizeof(float);
  struct Case
  {
    const char *mode, *readout, *output;
  };
  const Case cases[] = {
      {"EBU", "True Peak Max", "OUT:EBU TP Max"},
      {"RMS", "Peak Max", "OUT:RMS Peak Max"},
      {"DIAL", "True Peak Max", "OUT:DIAL TP Max"},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> args = {"--set", std::string("Type=") + c.mode, "--json"};
    std::vector<std::string> fileArgs = {file};
    fileArgs.insert(fileArgs.end(), args.begin(), args.end());
    const ProgramRun runs[] = {Measure(fileArgs), MeasureFromPipe(bytes, 0, 0.0, args),
                               MeasureFromPipe(bytes, burstBytes, 0.4, args)};
    const char* roads[] = {"file", "pipe", "pipe with a pause before the last 10 ms"};
    for (int road = 0; road < 3; ++road) {
      SCOPED_TRACE(std::string(c.mode) + " from a " + roads[road]);
      const std::string& json = runs[road].out;
      ASSERT_EQ(runs[road].status, 0) << runs[road].err;
      // The tone's peak (the true peak overshoots a little at its onset), the same on every road.
      EXPECT_NEAR(Number(Field(json, c.readout)), 0.0, 0.2) << json;
      EXPECT_NEAR(Number(Field(json, c.output)), 0.0, 0.2) << json;
      EXPECT_EQ(json, runs[0].out);
    }
  }
}
