/*
 * Each generator returns a fresh vector of mono floats, except Speech, which keeps one vector per
 * sample rate in a function-local cache and returns a reference into it. Speech calls espeak-ng
 * and sox through the shell, then reads sox's raw output back with ReadRawFloats. The noise
 * generators and MusicLike draw from mt19937 engines with fixed seeds, so every call with the same
 * arguments gives the same samples. PinkNoise filters WhiteNoise's output.
 */
#pragma once

// Test signals: speech spoken by espeak-ng and resampled by sox at test time, and synthetic
// noise, tone and music-like signals. Mono floats, full scale +-1.0.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace generated {

inline bool HaveTool(const char* name)
{
  // The shell's exit status is 0 only when the tool is found; all output is discarded.
  const std::string command = std::string("command -v ") + name + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

inline std::vector<float> ReadRawFloats(const std::string& path)
{
  // Reads native-endian 4-byte floats until a read comes up short, so a trailing partial value is
  // dropped and a missing file yields an empty vector.
  std::ifstream file(path, std::ios::binary);
  std::vector<float> samples;
  float value = 0.0f;
  while (file.read(reinterpret_cast<char*>(&value), sizeof value)) samples.push_back(value);
  return samples;
}

// About 27 s of English news-style speech at the given rate; an empty vector (and a test failure
// that names the missing tool) when espeak-ng or sox cannot make it.
inline const std::vector<float>& Speech(int sampleRate)
{
  // The entry is created before any check, so a failed attempt stays cached as empty: later calls
  // at that rate return it at once, without retrying or reporting again. References stay valid
  // because std::map never moves its elements.
  static std::map<int, std::vector<float>> cache;
  auto found = cache.find(sampleRate);
  if (found != cache.end()) return found->second;
  std::vector<float>& samples = cache[sampleRate];

  if (!HaveTool("espeak-ng") || !HaveTool("sox")) {
    ADD_FAILURE() << "espeak-ng and sox are needed to make the test speech; install the Debian "
                     "packages espeak-ng and sox";
    return samples;
  }
  // mkdtemp rewrites the six X characters in place, so pattern then holds the new folder's name.
  char pattern[] = "/tmp/brelvo-speech-XXXXXX";
  if (mkdtemp(pattern) == nullptr) {
    ADD_FAILURE() << "cannot make a temporary folder for the test speech";
    return samples;
  }
  const std::string directory = pattern;
  const std::string wav = directory + "/speech.wav";
  const std::string raw = directory + "/speech-" + std::to_string(sampleRate) + ".raw";
  const std::string text = "The weather office said on Monday that a band of heavy rain will move across the northern "
                           "hills tonight. Drivers are asked to take care on the coast road, where water may stand in "
                           "places until the morning. Schools in the valley will open as usual, but the ferry to the "
                           "islands has been cancelled for the second day running. Farmers welcomed the rain after a "
                           "dry summer, although some fields near the river are already flooded. Forecasters expect "
                           "brighter weather by the weekend, with light winds and a little sunshine in the south.";
  // The paths are single-quoted and the text double-quoted for the shell; the text itself contains
  // no quote characters.
  const std::string speak = "espeak-ng -w '" + wav + "' \"" + text + "\"";
  const std::string convert =
      "sox '" + wav + "' -r " + std::to_string(sampleRate) + " -e floating-point -b 32 -t raw '" + raw + "'";
  // The && means sox runs only after espeak-ng has succeeded.
  const bool made = std::system(speak.c_str()) == 0 && std::system(convert.c_str()) == 0;
  if (made) samples = ReadRawFloats(raw);
  std::remove(wav.c_str());
  std::remove(raw.c_str());
  // The folder is removed last, because remove deletes only an empty directory.
  std::remove(directory.c_str());
  if (!made)
    ADD_FAILURE() << "espeak-ng or sox failed: " << speak << " / " << convert;
  else if (samples.empty())
    ADD_FAILURE() << "sox wrote no samples to " << raw;
  return samples;
}

inline std::vector<float> WhiteNoise(int sampleRate, double seconds, float amplitude, unsigned seed = 1)
{
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> uniform(-amplitude, amplitude);
  // The count truncates: 44100 × 0.1 gives 4410 samples.
  std::vector<float> samples(static_cast<size_t>(sampleRate * seconds));
  for (float& sample : samples) sample = uniform(random);
  return samples;
}

// White noise through a three-pole filter that approximates -3 dB per octave.
inline std::vector<float> PinkNoise(int sampleRate, double seconds, float amplitude, unsigned seed = 2)
{
  // The noise is made at unit amplitude; amplitude is applied only after the filter.
  std::vector<float> samples = WhiteNoise(sampleRate, seconds, 1.0f, seed);
  double b0 = 0.0, b1 = 0.0, b2 = 0.0;
  for (float& sample : samples) {
    const double white = sample;
    b0 = 0.99765 * b0 + white * 0.0990460;
    b1 = 0.96300 * b1 + white * 0.2965164;
    b2 = 0.57000 * b2 + white * 1.0526913;
    sample = static_cast<float>((b0 + b1 + b2 + white * 0.1848) * 0.25 * amplitude);
  }
  return samples;
}

inline std::vector<float> Sine(int sampleRate, double seconds, double frequency, float amplitude)
{
  std::vector<float> samples(static_cast<size_t>(sampleRate * seconds));
  for (size_t i = 0; i < samples.size(); ++i)
    samples[i] = amplitude * static_cast<float>(std::sin(2.0 * M_PI * frequency * i / sampleRate));
  return samples;
}

// Sustained chords of harmonic-rich notes over a walking bass, a new chord every half second,
// with a soft noise hi-hat on every beat.
inline std::vector<float> MusicLike(int sampleRate, double seconds)
{
  const double chords[4][3] = {
      {261.63, 329.63, 392.00}, {220.00, 261.63, 329.63}, {174.61, 220.00, 261.63}, {196.00, 246.94, 293.66}};
  const double bass[4] = {65.41, 55.00, 87.31, 98.00};
  std::mt19937 random(3);
  std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
  std::vector<float> samples(static_cast<size_t>(sampleRate * seconds));
  // At 48 kHz a beat is 24000 samples; the chord index (i / beat) % 4 repeats every four beats,
  // that is every 2 s.
  const size_t beat = static_cast<size_t>(sampleRate / 2);
  for (size_t i = 0; i < samples.size(); ++i) {
    const int chord = static_cast<int>((i / beat) % 4);
    const double t = static_cast<double>(i) / sampleRate;
    const double sinceBeat = static_cast<double>(i % beat) / sampleRate;
    double value = 0.0;
    for (double f : chords[chord])
      for (int h = 1; h <= 6; ++h) value += 0.08 / h * std::sin(2.0 * M_PI * f * h * t);
    value += 0.25 * std::sin(2.0 * M_PI * bass[chord] * t);
    // The hi-hat decays as exp(-40 t) after each beat: after 0.05 s it is down to e^-2, about
    // 0.135.
    value += 0.05 * uniform(random) * std::exp(-sinceBeat * 40.0);
    samples[i] = static_cast<float>(value * 0.5);
  }
  return samples;
}

}  // namespace generated
