/*
 * Designs the weighting pre-filters of the meter and runs them over blocks. Biquad::Design turns a
 * type, corner, Q and gain into second-order coefficients whose a0 is not normalised.
 * WeightingFilter::Design picks a type's stages and its output gain by rate band. ProcessChannels
 * then runs up to six channels: side by side through a SectionCascade when all share one type, one
 * by one when types are mixed, or as a plain copy without weighting. The stage lists in StagesOf
 * must name exactly the stages that the design fills and that Process runs.
 */
#include "engine/levels/WeightingFilter.h"

#include "engine/levels/SectionCascade.h"

#include <cmath>
#include <cstring>

namespace {

// Linear interpolation of the band-pass bandwidth correction over r = f / fs.
double BandwidthCorrection(double r)
{
  // Breakpoints as (r, factor), with r rising. For r = 0.27 the bracket is 0.25 to 0.294, so t =
  // 0.02 / 0.044 ≈ 0.455 and the factor is 1.1 + 0.455 · 0.12 ≈ 1.155. Below 0.125 the factor is
  // 1.0, and above 0.5 it is 0.75.
  static const double kPoints[][2] = {{0.125, 1.0},  {0.25, 1.1},  {0.294, 1.22}, {0.306, 1.16},
                                      {0.312, 1.14}, {0.375, 0.9}, {0.45, 0.8},   {0.5, 0.75}};
  constexpr int kCount = sizeof kPoints / sizeof kPoints[0];
  if (r <= kPoints[0][0]) return kPoints[0][1];
  for (int i = 1; i < kCount; ++i) {
    if (r <= kPoints[i][0]) {
      const double t = (r - kPoints[i - 1][0]) / (kPoints[i][0] - kPoints[i - 1][0]);
      return kPoints[i - 1][1] + t * (kPoints[i][1] - kPoints[i - 1][1]);
    }
  }
  return kPoints[kCount - 1][1];
}

}  // namespace

void Biquad::Design(int type, double f0, double q, double gainDb, double sampleRate)
{
  ResetState();
  mType = type;
  // A corner above Nyquist is moved just below it. At 44.1 kHz a 30 kHz corner becomes 22049 Hz.
  const double f = f0 > sampleRate / 2.0 ? sampleRate / 2.0 - 1.0 : f0;
  // The twice-run low-pass is designed for double the rate, because Process steps it twice per
  // input sample. So its angle is 2π·f / (2·fs).
  const double w = (type == kBiquadLowPass2x ? M_PI : 2.0 * M_PI) * f / sampleRate;
  const double c = std::cos(w);
  const double alpha = std::sin(w) / (2.0 * q);
  // a is the square root of the linear gain as the shelves use it. A +6 dB shelf gives a ≈ 1.413,
  // and 0 dB gives a = 1.
  const double a = std::pow(10.0, gainDb / 40.0);
  const double s = 2.0 * std::sqrt(a) * alpha;

  switch (type) {
  case kBiquadHighPass:
    mB0 = (1.0 + c) / 2.0;
    mB1 = -(1.0 + c);
    mB2 = (1.0 + c) / 2.0;
    mA0 = 1.0 + alpha;
    mA1 = -2.0 * c;
    mA2 = 1.0 - alpha;
    break;
  case kBiquadLowPass2x:
    mB0 = (1.0 - c) / 2.0;
    mB1 = 1.0 - c;
    mB2 = (1.0 - c) / 2.0;
    mA0 = 1.0 + alpha;
    mA1 = -2.0 * c;
    mA2 = 1.0 - alpha;
    break;
  case kBiquadLowShelf:
    mB0 = a * ((a + 1.0) - (a - 1.0) * c + s);
    mB1 = 2.0 * a * ((a - 1.0) - (a + 1.0) * c);
    mB2 = a * ((a + 1.0) - (a - 1.0) * c - s);
    mA0 = (a + 1.0) + (a - 1.0) * c + s;
    mA1 = -2.0 * ((a - 1.0) + (a + 1.0) * c);
    mA2 = (a + 1.0) + (a - 1.0) * c - s;
    break;
  case kBiquadHighShelf:
  case kBiquadHighShelf2:
    mB0 = a * ((a + 1.0) + (a - 1.0) * c + s);
    mB1 = -2.0 * a * ((a - 1.0) + (a + 1.0) * c);
    mB2 = a * ((a + 1.0) + (a - 1.0) * c - s);
    mA0 = (a + 1.0) - (a - 1.0) * c + s;
    mA1 = 2.0 * ((a - 1.0) - (a + 1.0) * c);
    mA2 = (a + 1.0) - (a - 1.0) * c - s;
    break;
  case kBiquadBandPass: {
    // Peaking design with reference gain 0, peak gain 1 and bandwidth gain 1/sqrt(2), whose
    // gain at the Nyquist frequency matches that of the analogue band-pass.
    const double w0 = 2.0 * M_PI * f / sampleRate;
    // The bandwidth angle from Q is scaled by the interpolated correction for the corner's
    // position relative to the rate.
    const double dw = 2.0 * std::atan(std::sin(w0 / 2.0) / q) * BandwidthCorrection(f / sampleRate);
    const double pdw2 = M_PI * M_PI * dw * dw;
    const double detune = w0 * w0 - M_PI * M_PI;
    const double g1 = std::sqrt(pdw2 / (pdw2 + detune * detune));
    const double f11 = std::fabs(0.5 - g1 * g1);
    const double g = std::sqrt(std::fabs(1.0 - g1 * g1));
    const double t = std::tan(w0 / 2.0);
    const double w2 = g * t * t;
    const double dww = (1.0 + std::sqrt(0.5 / f11) * w2) * std::tan(dw / 2.0);
    const double cc = f11 * dww * dww - 2.0 * w2 * (0.5 - std::sqrt(0.5 * f11));
    const double d = 2.0 * w2 * (1.0 - g);
    const double aa = std::sqrt((cc + d) / 0.5);
    const double bb = std::sqrt((cc + 0.5 * d) / 0.5);
    const double n = 1.0 + w2 + aa;
    mB0 = (g1 + bb) / n;
    mB1 = -2.0 * g1 / n;
    mB2 = (g1 - bb) / n;
    mA0 = 1.0;
    mA1 = -2.0 * (1.0 - w2) / n;
    mA2 = (1.0 + w2 - aa) / n;
    break;
  }
  // With unit b0, a0 and zero feedback, each step returns its input (plus the guard).
  default:  // unknown type: pass-through
    mB0 = mA0 = 1.0;
    mB1 = mB2 = mA1 = mA2 = 0.0;
    break;
  }
  // Step multiplies by this factor in place of dividing by a0, which stays unnormalised.
  mInverseA0 = 1.0 / mA0;
}

void WeightingFilter::SetOffset(double offsetDb)
{
  mOffsetDb = offsetDb;
  // For example, -0.671 dB gives a gain of about 0.926.
  mGain = std::pow(10.0, offsetDb / 20.0);
}

void WeightingFilter::Design(int type, double sampleRate)
{
  mType = type;
  switch (type) {
  case kBS1770:
    SetOffset(-0.671);
    mKHighPass.Design(sampleRate, kKWeightingHighPass);
    mKShelf.Design(sampleRate, kKWeightingShelf);
    break;
  case kLeqA:
  case kLeqB:
  case kLeqC:
  case kLeqAPlus3: DesignWeightingCurve(type, sampleRate); break;
  case kLeqM: DesignLeqM(sampleRate); break;
  // kNone and unknown types keep unit gain. Process returns their samples unchanged.
  default: SetOffset(0.0); break;
  }
}

// "Leq(A)", "Leq(B)", "Leq(C)" and "Leq(A)+3": fixed low-frequency stages, then two high
// shelves near the Nyquist frequency and a twice-run low-pass that depend on the rate band.
void WeightingFilter::DesignWeightingCurve(int type, double fs)
{
  switch (type) {
  case kLeqA:
  case kLeqAPlus3:
    // The Leq(A)+3 offset lies exactly 3 dB above Leq(A). Both share the same stages.
    SetOffset(type == kLeqA ? 1.99 : 4.99);
    mStages[0].Design(kBiquadLowShelf, 30.0, 0.6, 2.0, fs);
    mStages[1].Design(kBiquadHighPass, 30.0, 0.4, 0.0, fs);
    mStages[2].Design(kBiquadHighPass, 239.0, 0.29, 0.0, fs);
    break;
  case kLeqB:
    SetOffset(0.2);
    // Leq(B) designs only stage 1 here. Stages 0 and 2 keep whatever they held, and StagesOf and
    // Process skip them.
    mStages[1].Design(kBiquadHighPass, 74.0, 0.39, 0.0, fs);
    break;
  default:  // kLeqC
    SetOffset(0.1);
    mStages[0].Design(kBiquadLowShelf, 10.0, 0.6, -4.0, fs);
    mStages[1].Design(kBiquadHighPass, 15.0, 0.41, 0.0, fs);
    break;
  }

  struct Band
  {
    double shelf3Db, shelf4Db, lowPassF0, lowPassQ;
  };
  // Rate bands. At 48 kHz the shelves get +0.5 dB and -1.0 dB, and the low-pass gets 12.6 kHz at Q
  // 0.48. Above 192 kHz both shelves are flat.
  const Band band = fs <= 44100.0    ? Band{0.0, -1.2, 12400.0, 0.48}
                    : fs <= 48000.0  ? Band{0.5, -1.0, 12600.0, 0.48}
                    : fs <= 96000.0  ? Band{8.0, -3.0, 12400.0, 0.5}
                    : fs <= 192000.0 ? Band{10.0, 2.0, 12400.0, 0.5}
                                     : Band{0.0, 0.0, 12400.0, 0.48};
  // step ≈ fs / 12. At 48 kHz it is about 4000 Hz, which puts the shelves near 20 kHz and 22 kHz.
  const double step = 0.083333 * fs;
  mStages[3].Design(kBiquadHighShelf, fs / 2.0 - step, 0.5, band.shelf3Db, fs);
  mStages[4].Design(kBiquadHighShelf, fs / 2.0 - 0.5 * step, 0.5, band.shelf4Db, fs);
  mStages[5].Design(kBiquadLowPass2x, band.lowPassF0, band.lowPassQ, 0.0, fs);
}

// "Leq(M)": the noise-weighting curve (0 dB at 2 kHz) by rate band; rates above 192 kHz take
// the design of the highest band.
void WeightingFilter::DesignLeqM(double fs)
{
  if (fs <= 48000.0) {
    SetOffset(6.2);
    mStages[1].Design(kBiquadBandPass, 7100.0, 0.5, 0.0, fs);
    mStages[2].Design(kBiquadLowPass2x, 10800.0, 0.82, 0.0, fs);
    mStages[3].Design(kBiquadLowPass2x, 10800.0, 0.82, 0.0, fs);
    mStages[4].Design(kBiquadHighShelf2, 12300.0, 0.7, -6.0, fs);
    mStages[5].Design(kBiquadHighShelf, 19000.0, 0.64, 8.0, fs);
    return;
  }
  SetOffset(6.3);
  mStages[1].Design(kBiquadBandPass, 7700.0, 0.5, 0.0, fs);
  // Above 48 kHz, three twice-run low-pass stages replace two, plus the high shelf in stage 5.
  for (int i = 2; i <= 4; ++i) mStages[i].Design(kBiquadLowPass2x, 10700.0, 0.8, 0.0, fs);
  // The shelf gain drops from 24 dB to 12 dB above 96 kHz.
  mStages[5].Design(kBiquadHighShelf, 30000.0, 0.7, fs <= 96000.0 ? 24.0 : 12.0, fs);
}

namespace {

// The stages of each type in the order Process runs them.
int StagesOf(int type, int (&stages)[WeightingFilter::kStageCount])
{
  // These lists must match the RunStages calls in Process, in the same order. Otherwise the block
  // path and the sample path would diverge.
  static const int kLeqA[] = {0, 1, 2, 3, 4, 5}, kLeqB[] = {1, 3, 4, 5}, kLeqC[] = {0, 1, 3, 4, 5},
                   kLeqM[] = {1, 2, 3, 4, 5};
  const int* list = nullptr;
  int count = 0;
  switch (type) {
  case WeightingFilter::kLeqA:
  case WeightingFilter::kLeqAPlus3: list = kLeqA, count = 6; break;
  case WeightingFilter::kLeqB: list = kLeqB, count = 4; break;
  case WeightingFilter::kLeqC: list = kLeqC, count = 5; break;
  case WeightingFilter::kLeqM: list = kLeqM, count = 5; break;
  // An unknown type returns a count of 0, so the copy loop never reads the null list.
  default: break;
  }
  for (int i = 0; i < count; ++i) stages[i] = list[i];
  return count;
}

}  // namespace

void WeightingFilter::ProcessChannels(WeightingFilter (&filters)[6], const double* const (&in)[6],
                                      double* const (&out)[6], int frames, int channels)
{
  // channels is clamped to 0..6. A negative count processes nothing and resets all six filters.
  const int count = channels < 0 ? 0 : channels > 6 ? 6 : channels;
  const int type = filters[0].mType;
  bool sameType = true;
  // Only the active channels decide whether the cascade can be used. Inactive filters may hold any
  // type.
  for (int k = 0; k < count; ++k) sameType = sameType && filters[k].mType == type;
  // Inactive channels are zeroed, as if silence had passed through them.
  for (int k = count; k < 6; ++k) filters[k].ResetState();
  // The copy uses memmove, so out may be the same buffer as in or overlap it.
  if (sameType && type == kNone) {
    // Without weighting every sample passes as it is.
    if (frames > 0)
      for (int k = 0; k < count; ++k) std::memmove(out[k], in[k], sizeof(double) * size_t(frames));
    return;
  }
  // Mixed types, or a shared type outside the known range, take the exact per-sample path.
  if (!sameType || type <= kNone || type > kLeqAPlus3) {
    for (int k = 0; k < count; ++k)
      for (int i = 0; i < frames; ++i) out[k][i] = filters[k].Process(in[k][i]);
    return;
  }

  // The sections in running order, channel by channel.
  double gain[6];
  // All six gains are collected, inactive channels included, because Begin takes a six-entry
  // array.
  for (int k = 0; k < 6; ++k) gain[k] = filters[k].mGain;
  SectionCascade cascade;
  cascade.Begin(count, kGuard, gain);
  SecondOrderSection* sections[6];
  if (type == kBS1770) {
    // The K-weighting sections take a scale of 1 where Biquad stages pass their 1/a0.
    const double one[6] = {1.0, 1.0, 1.0, 1.0, 1.0, 1.0};
    for (int k = 0; k < 6; ++k) sections[k] = &filters[k].mKHighPass;
    cascade.AddSection(sections, one, false);
    for (int k = 0; k < 6; ++k) sections[k] = &filters[k].mKShelf;
    cascade.AddSection(sections, one, false);
  } else {
    int stages[kStageCount];
    const int stageCount = StagesOf(type, stages);
    for (int s = 0; s < stageCount; ++s) {
      double inverse[6];
      for (int k = 0; k < 6; ++k) {
        sections[k] = &filters[k].mStages[stages[s]];
        inverse[k] = filters[k].mStages[stages[s]].mInverseA0;
      }
      // All channels share one type, so channel 0's stage type tells the cascade whether this
      // section runs twice per sample.
      cascade.AddSection(sections, inverse, filters[0].mStages[stages[s]].mType == kBiquadLowPass2x);
    }
  }
  // Run filters the block. End must follow it to close the cascade.
  cascade.Run(in, out, frames);
  cascade.End();
}

// Only state is zeroed. Coefficients, type and gain are kept, so no redesign is needed.
void WeightingFilter::ResetState()
{
  mKShelf.ResetState();
  mKHighPass.ResetState();
  for (Biquad& stage : mStages) stage.ResetState();
}
