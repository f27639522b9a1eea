// Temporary folder and WAV helpers for the harness tests.
#pragma once

#include <sndfile.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

// A fresh folder under the system's temporary folder, removed with its files afterwards.
struct TempFolder
{
  // mkdtemp fills the trailing X's in place, so the pattern must be a writable array, not a string
  // literal.
  TempFolder()
  {
    char pattern[] = "/tmp/brelvo-host-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (!made) std::abort();  // never fall back to a folder the destructor would empty
    mPath = made;
  }
  // The path is single-quoted so the shell passes it to rm as one argument.
  ~TempFolder() { std::system(("rm -rf '" + mPath + "'").c_str()); }
  std::string File(const std::string& name) const { return mPath + "/" + name; }
  std::string mPath;
};

// Planar samples: channel-major.
using Planar = std::vector<std::vector<float>>;

inline Planar TestSignal(int channels, int frames)
{
  Planar samples(static_cast<size_t>(channels), std::vector<float>(static_cast<size_t>(frames)));
  for (int c = 0; c < channels; ++c)
    for (int i = 0; i < frames; ++i) samples[size_t(c)][size_t(i)] = 0.25f * float(std::sin(0.01 * i * (c + 1)));
  return samples;
}

// Returns false when the file cannot be opened, and true only when every frame was written; the
// channel count is the outer vector's size.
inline bool WriteWav(const std::string& path, const Planar& signal, int sampleRate,
                     int format = SF_FORMAT_WAV | SF_FORMAT_FLOAT)
{
  SF_INFO info{};
  info.channels = int(signal.size());
  info.samplerate = sampleRate;
  info.format = format;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!file) return false;
  const size_t frames = signal.empty() ? 0 : signal[0].size();
  std::vector<float> interleaved(frames * signal.size());
  // Frame i of channel c goes to i * channels + c: with two channels, frame 3 of channel 1 lands
  // at 7.
  for (size_t i = 0; i < frames; ++i)
    for (size_t c = 0; c < signal.size(); ++c) interleaved[i * signal.size() + c] = signal[c][i];
  const bool written = sf_writef_float(file, interleaved.data(), sf_count_t(frames)) == sf_count_t(frames);
  sf_close(file);
  return written;
}

// Gives an empty signal when the file cannot be opened; the sample rate is stored only when a
// pointer is passed.
inline Planar ReadWav(const std::string& path, int* sampleRate = nullptr)
{
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (!file) return {};
  std::vector<float> interleaved(size_t(info.frames) * size_t(info.channels));
  sf_readf_float(file, interleaved.data(), info.frames);
  sf_close(file);
  if (sampleRate) *sampleRate = info.samplerate;
  Planar signal(size_t(info.channels), std::vector<float>(size_t(info.frames)));
  // Undoes the interleaving of WriteWav, so a written signal reads back with the same
  // channel-major layout.
  for (size_t i = 0; i < size_t(info.frames); ++i)
    for (size_t c = 0; c < size_t(info.channels); ++c) signal[c][i] = interleaved[i * size_t(info.channels) + c];
  return signal;
}
