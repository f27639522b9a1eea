#pragma once

// Decides whether mono audio at 32000, 44100 or 48000 Hz (full scale +-1.0) holds speech:
// scales to 16-bit steps into a FIFO, from which input frames go straight into the resampler's
// buffer; resamples to 16 kHz, cuts 1024-sample frames, feeds the seven feature modules and lets the
// classifier vote every eighth frame. All state lives in one caller block of GetMemSize() bytes,
// 16-byte aligned; the parts inside it start on 16-byte boundaries and are found by offsets, so
// a copy of a whole block (memcpy) is a valid detector with the same state.
// Byte offsets of the parts from the start of the block, and the sizes that vary with the rate.
struct SpeechDetectorLayout
{
  int slope, classifier, energyPeriodicity, energyDip, envelopePeriodicity, flux;
  int zeroCrossingMedian, zeroCrossingSkew, resampler, frame16k, fifo;
  int resamplerBytes, fifoBytes, fifoCapacity;
  int total;
};

struct SpeechDetector
{
  static constexpr int kFrame = 1024;  // 16 kHz samples per frame
  static constexpr int kFramesPerDecision = 8;

  float mFeatures[7];
  int mFrameCounter;
  int mDecision;  // -1 none yet, 0 no speech, 1 speech
  int mBlockLength;
  SpeechDetectorLayout mLayout;

  // Bytes for the rate and block length; 0 when the rate is unsupported or blockLength < 1.
  static int GetMemSize(int sampleRate, int blockLength);
  // Lays out and starts every part; 0, or -1 for an unsupported rate, a bad block length, or
  // memory that is missing, too small or not 16-byte aligned.
  static int Init(void* memory, int size, int sampleRate, int blockLength);
  // Takes n samples and returns the current decision: -1 none yet, 0 no speech, 1 speech.
  static int Process(void* memory, const float* x, int n);

private:
  void ProcessFrame(unsigned char* base, const float* frame);
};
