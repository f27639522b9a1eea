/*
 * Builds a speech detector from parts placed in one caller block: ComputeLayout gives each part's
 * offset and Init starts them. Process scales input into the FIFO, reads whole resampler input
 * frames straight into the resampler's buffer, and passes each 1024-sample 16 kHz frame to
 * ProcessFrame. ProcessFrame feeds the feature modules in sub-frames of their own sizes. Once the
 * warm-up has run, every kFramesPerDecision frames it gathers their values into the classifier
 * slots and stores the decision. GetMemSize and Init both recompute the layout from rate and block
 * length, so they agree on the total.
 */
#include "engine/dialog/SpeechDetector.h"

#include <algorithm>

#include "engine/dialog/CallerMemory.h"
#include "engine/dialog/EnergyFeatures.h"
#include "engine/dialog/FloatVector.h"
#include "engine/dialog/Resampler16k.h"
#include "engine/dialog/RingBuffer.h"
#include "engine/dialog/SpectralFeatures.h"
#include "engine/dialog/SpeechClassifier.h"
#include "engine/dialog/ZeroCrossingFeatures.h"

namespace {

// Places the parts one after another, each padded to 16 bytes; false when unsupported.
bool ComputeLayout(int sampleRate, int blockLength, SpeechDetectorLayout& layout)
{
  if (blockLength < 1) return false;
  int inFrame = 0;
  layout.resamplerBytes = Resampler16k::GetMemSize(sampleRate, 16000, SpeechDetector::kFrame, &inFrame);
  if (layout.resamplerBytes == 0) return false;
  // The loop in Process drains the FIFO until fewer than need (at most inFrame) samples remain,
  // and each write adds at most blockLength. So the count stays below inFrame + blockLength, which
  // is at most this capacity, as the ring requires.
  layout.fifoCapacity = 2 * std::max(inFrame, blockLength);
  layout.fifoBytes = RingBuffer::GetMemSize(layout.fifoCapacity);

  // Offsets start past the detector's own fields. place returns the current offset and advances it
  // by the padded size, so a 20-byte part takes 32 bytes.
  int offset = PadTo16(sizeof(SpeechDetector));
  auto place = [&offset](int bytes) {
    const int at = offset;
    offset += PadTo16(bytes);
    return at;
  };
  layout.slope = place(SpectralSlopeFeature::GetMemSize());
  layout.classifier = place(SpeechClassifier::GetMemSize());
  layout.energyPeriodicity = place(EnergyPeriodicityFeature::GetMemSize());
  layout.energyDip = place(EnergyDipFeature::GetMemSize());
  layout.envelopePeriodicity = place(EnvelopePeriodicityFeature::GetMemSize());
  layout.flux = place(SpectralFluxFeature::GetMemSize());
  layout.zeroCrossingMedian = place(ZeroCrossingMedianFeature::GetMemSize());
  layout.zeroCrossingSkew = place(ZeroCrossingSkewFeature::GetMemSize());
  layout.resampler = place(layout.resamplerBytes);
  layout.frame16k = place(4 * SpeechDetector::kFrame);
  layout.fifo = place(layout.fifoBytes);
  layout.total = offset;
  return true;
}

// True when no sample reaches one 16-bit step (|x| >= 1): audio below that counts as digital
// silence. NaNs count as below, as the largest magnitude passes them over. Stops at the first
// sample that reaches a step, which in audio comes early.
bool BelowOneStep(const float* x, int n)
{
  int i = 0;
  for (; i + 16 <= n; i += 16) {
    const Float4 a = LoadFloat4(x + i), b = LoadFloat4(x + i + 4);
    const Float4 c = LoadFloat4(x + i + 8), d = LoadFloat4(x + i + 12);
    const auto loud = (a >= 1.0f) | (a <= -1.0f) | (b >= 1.0f) | (b <= -1.0f) | (c >= 1.0f) | (c <= -1.0f) |
                      (d >= 1.0f) | (d <= -1.0f);
    if ((loud[0] | loud[1] | loud[2] | loud[3]) != 0) return false;
  }
  for (; i < n; ++i)
    if (x[i] >= 1.0f || x[i] <= -1.0f) return false;
  return true;
}

template <class T>
T* PartAt(unsigned char* base, int offset)
{
  return reinterpret_cast<T*>(base + offset);
}

template <class Part>
int InitPart(unsigned char* base, int offset)
{
  return Part::Init(base + offset, Part::GetMemSize());
}

}  // namespace

int SpeechDetector::GetMemSize(int sampleRate, int blockLength)
{
  SpeechDetectorLayout layout;
  return ComputeLayout(sampleRate, blockLength, layout) ? layout.total : 0;
}

int SpeechDetector::Init(void* memory, int size, int sampleRate, int blockLength)
{
  SpeechDetectorLayout layout;
  if (!ComputeLayout(sampleRate, blockLength, layout) || size < layout.total) return -1;
  // The padding keeps each part on a 16-byte boundary only when the block itself starts on one.
  if (reinterpret_cast<std::uintptr_t>(memory) % 16 != 0) return -1;
  SpeechDetector* detector = CreateInCallerMemory<SpeechDetector>(memory, size);
  if (detector == nullptr) return -1;
  unsigned char* base = static_cast<unsigned char*>(memory);

  detector->mLayout = layout;
  detector->mBlockLength = blockLength;
  // Counting from -24 up to 8, the first decision comes on the 32nd frame, 2.048 s of 16 kHz
  // audio. By then the 32-entry flux ring and the 64-entry slope ring (two entries per frame) are
  // full.
  detector->mFrameCounter = -24;  // the first decision waits until every feature ring is full
  detector->mDecision = -1;

  // Every part is started even after one fails; each returns 0 or -1, so any failure leaves the
  // sum nonzero.
  const int failures = InitPart<SpectralSlopeFeature>(base, layout.slope) +
                       InitPart<SpeechClassifier>(base, layout.classifier) +
                       InitPart<EnergyPeriodicityFeature>(base, layout.energyPeriodicity) +
                       InitPart<EnergyDipFeature>(base, layout.energyDip) +
                       InitPart<EnvelopePeriodicityFeature>(base, layout.envelopePeriodicity) +
                       InitPart<SpectralFluxFeature>(base, layout.flux) +
                       InitPart<ZeroCrossingMedianFeature>(base, layout.zeroCrossingMedian) +
                       InitPart<ZeroCrossingSkewFeature>(base, layout.zeroCrossingSkew) +
                       Resampler16k::Init(base + layout.resampler, layout.resamplerBytes, kFrame, sampleRate, 16000) +
                       RingBuffer::Init(base + layout.fifo, layout.fifoBytes, layout.fifoCapacity);
  return failures == 0 ? 0 : -1;
}

int SpeechDetector::Process(void* memory, const float* x, int n)
{
  auto* detector = InCallerMemory<SpeechDetector>(memory);
  unsigned char* base = static_cast<unsigned char*>(memory);
  auto* fifo = PartAt<RingBuffer>(base, detector->mLayout.fifo);
  auto* resampler = PartAt<Resampler16k>(base, detector->mLayout.resampler);
  float* frame = PartAt<float>(base, detector->mLayout.frame16k);

  // Longer calls go in pieces of the block length, which the FIFO is sized for.
  while (n > 0) {
    // Pieces no longer than the block length keep each write within what the FIFO capacity was
    // sized for.
    const int count = std::min(n, detector->mBlockLength);
    // Full scale to the 16-bit sample scale the features were trained on.
    fifo->WriteScaled(x, count, 32768.0f);
    x += count;
    n -= count;

    // The frame size is asked again after each frame, because a pending input at 44100 Hz changes
    // it.
    for (int need = resampler->GetInputFrameSize(); fifo->GetCount() >= need; need = resampler->GetInputFrameSize()) {
      float* inputs = resampler->Inputs();
      // Reading into Inputs() puts the samples where the resampler filters them, so ProcessInputs
      // needs no further copy.
      fifo->Read(inputs, need);
      // Audio below one 16-bit step is replaced by exact zeros before resampling.
      if (BelowOneStep(inputs, need)) std::fill(inputs, inputs + need, 0.0f);
      resampler->ProcessInputs(frame);
      detector->ProcessFrame(base, frame);
    }
  }
  // An n of 0 or less does nothing and returns the last decision; between decisions the previous
  // one stands.
  return detector->mDecision;
}

void SpeechDetector::ProcessFrame(unsigned char* base, const float* frame)
{
  void* slope = base + mLayout.slope;
  void* energyPeriodicity = base + mLayout.energyPeriodicity;
  void* energyDip = base + mLayout.energyDip;
  void* envelopePeriodicity = base + mLayout.envelopePeriodicity;
  void* flux = base + mLayout.flux;
  void* zeroCrossingMedian = base + mLayout.zeroCrossingMedian;
  void* zeroCrossingSkew = base + mLayout.zeroCrossingSkew;

  // Each 1024-sample frame gives 2 slope sub-frames of 512, 4 energy, envelope and zero-crossing
  // sub-frames of 256, and one flux frame.
  for (int i = 0; i < kFrame; i += 512) SpectralSlopeFeature::Process(slope, frame + i, 512);
  for (int i = 0; i < kFrame; i += 256) {
    ProcessEnergyFeatures(energyPeriodicity, energyDip, frame + i, 256);
    EnvelopePeriodicityFeature::Process(envelopePeriodicity, frame + i, 256);
  }
  SpectralFluxFeature::Process(flux, frame, kFrame);
  for (int i = 0; i < kFrame; i += 256)
    ProcessZeroCrossingFeatures(zeroCrossingMedian, zeroCrossingSkew, frame + i, 256);

  // After the first decision, decisions come every 8 frames, because the counter restarts at 0.
  if (++mFrameCounter < kFramesPerDecision) return;
  // The slot numbers follow the classifier's feature order, so each stump reads the value it was
  // trained on.
  mFeatures[1] = SpectralSlopeFeature::GetValue(slope);
  mFeatures[6] = EnergyPeriodicityFeature::GetValue(energyPeriodicity);
  mFeatures[2] = EnergyDipFeature::GetValue(energyDip);
  mFeatures[5] = EnvelopePeriodicityFeature::GetValue(envelopePeriodicity);
  mFeatures[0] = SpectralFluxFeature::GetValue(flux);
  mFeatures[4] = ZeroCrossingMedianFeature::GetValue(zeroCrossingMedian);
  mFeatures[3] = ZeroCrossingSkewFeature::GetValue(zeroCrossingSkew);
  mDecision = SpeechClassifier::Classify(base + mLayout.classifier, mFeatures);
  mFrameCounter = 0;
}
