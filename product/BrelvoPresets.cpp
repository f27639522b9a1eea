/*
 * Builds the factory preset list, where each preset names its values through Named<index>(value).
 * Three helpers add the values shared by the loudness, RMS and dialogue families on top of the
 * four settings every preset receives. MakeFactoryPresets appends them in a fixed order and
 * returns 19.
 */
#include "product/Brelvo.h"
#include "product/NamedPresetValue.h"

namespace {

// Settings every factory preset names besides its own.
template <typename... Rest>
void AppendFactoryPreset(Brelvo& plug, const char* name, Rest... rest)
{
  AppendNamedPreset(plug, name, Named<kRMSChannelConfig>(0), Named<kRMSGain>(0.0), Named<kRMSMeterMode>(0),
                    Named<kEBUGain>(0.0), rest...);
}

// An "EBU" preset: the RMS settings at -18 dBFS over 300 ms, stereo loudness.
void AppendLoudnessPreset(Brelvo& plug, const char* name, double reference, int offset)
{
  // Offset 1 subtracts the reference from relative readings (see WriteOutputParams), so "LU EBU
  // R128" shows a relative reading of -23 LUFS as 0, while "LUFS EBU R128" shows it as -23.
  AppendFactoryPreset(plug, name, Named<kType>(kTypeEBU), Named<kRMSRefLevel>(-18.0), Named<kRMSWindow>(300.0),
                      Named<kRMSOffset>(0), Named<kEBUChannelConfig>(1), Named<kEBURefLevel>(reference),
                      Named<kEBUOffset>(offset));
}

// An "RMS" preset shown relative to its reference, over 600 ms.
void AppendKMeterPreset(Brelvo& plug, const char* name, double reference)
{
  // With offset 1 and a reference of -20, "dB K-20" shows a relative RMS reading of -20 dBFS as 0.
  AppendFactoryPreset(plug, name, Named<kType>(kTypeRMS), Named<kRMSRefLevel>(reference), Named<kRMSWindow>(600.0),
                      Named<kRMSOffset>(1), Named<kEBUChannelConfig>(0), Named<kEBURefLevel>(-23.0),
                      Named<kEBUOffset>(0));
}

// A "DIAL" preset: stereo dialogue at -24 LKFS with the given S-window.
void AppendDialogPreset(Brelvo& plug, const char* name, int offset, double sWindowMs)
{
  // Channel configuration 1 is "2.0" in kLoudnessConfigs, for both the EBU and the dialogue
  // setting.
  AppendFactoryPreset(plug, name, Named<kType>(kTypeDIAL), Named<kRMSRefLevel>(-18.0), Named<kRMSWindow>(600.0),
                      Named<kRMSOffset>(0), Named<kRMSWeighting>(0), Named<kEBUChannelConfig>(1),
                      Named<kEBURefLevel>(-23.0), Named<kEBUOffset>(0), Named<kDialChannelConfig>(1),
                      Named<kDialGain>(0.0), Named<kDialRefLevel>(-24.0), Named<kDialOffset>(offset),
                      Named<kDialSWindow>(sWindowMs));
}

}  // namespace

int Brelvo::MakeFactoryPresets()
{
  MakePresetFromNamedParams(mCurrentPresetName.Get(), 0);

  AppendLoudnessPreset(*this, "LUFS EBU R128", -23.0, 0);
  AppendLoudnessPreset(*this, "LU EBU R128", -23.0, 1);
  AppendLoudnessPreset(*this, "LU -20 (-20LUFS)", -20.0, 1);
  AppendLoudnessPreset(*this, "LU -16 (-16LUFS)", -16.0, 1);
  AppendLoudnessPreset(*this, "LU -14 (-14LUFS)", -14.0, 1);
  AppendLoudnessPreset(*this, "LU -12 (-12LUFS)", -12.0, 1);
  AppendLoudnessPreset(*this, "LU -10 (-10LUFS)", -10.0, 1);
  AppendLoudnessPreset(*this, "LKFS ITU BS1770-4", -24.0, 0);
  AppendLoudnessPreset(*this, "LKFS ATSC A/85", -24.0, 0);
  AppendKMeterPreset(*this, "dB K-20", -20.0);
  AppendKMeterPreset(*this, "dB K-16", -16.0);
  AppendKMeterPreset(*this, "dB K-14", -14.0);
  AppendKMeterPreset(*this, "dB K-12", -12.0);
  AppendKMeterPreset(*this, "dB K-10", -10.0);
  // Weighting 5 is "Leq(M)" in kWeightings, and the reference of -108 dBFS lies inside the RMS
  // RefLevel range of -120 to 120.
  AppendFactoryPreset(*this, "TASA Leq(M)", Named<kType>(kTypeRMS), Named<kRMSRefLevel>(-108.0),
                      Named<kRMSWindow>(3000.0), Named<kRMSOffset>(1), Named<kRMSWeighting>(5),
                      Named<kEBUChannelConfig>(0), Named<kEBURefLevel>(-23.0), Named<kEBUOffset>(0));
  // The S-window is given in milliseconds; 10000 and 3000 both lie inside the 10 to 99999 range of
  // Dial S-Window.
  AppendDialogPreset(*this, "LKFS Dialog 10s", 0, 10000.0);
  AppendDialogPreset(*this, "LK Dialog 10s", 1, 10000.0);
  AppendDialogPreset(*this, "LKFS Dialog 3s", 0, 3000.0);
  AppendDialogPreset(*this, "LK Dialog 3s", 1, 3000.0);
  // 19 is the number of Append calls above, and it does not update by itself when a preset is
  // added or removed.
  return 19;
}

void Brelvo::MakeFactoryDefaultPreset(IPreset* record)
{
  FillPresetFromDefaults(record, "Factory Default");
}
