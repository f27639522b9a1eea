/*
 * Defines every parameter index and command index the plug-in handles in OnParamChange, and one
 * ParamSpec per parameter giving its kind, range, step, default, unit, shape and whether partial
 * state carries it. HandleParamChange sends indices below kNumParams to ReactToParam and all
 * others to RunCommand, so command values must stay above the last parameter. kParamSpecs is
 * indexed by EParams, so its entries follow enum order. The builder functions fill in the fields
 * that each kind leaves fixed.
 */
#pragma once

#include "product/ReadingFloors.h"

// Parameter and GUI command indices of the plug-in and its parameter table. The table is the
// product's whole vocabulary towards host, GUI, presets and state; InitParams, the factory presets
// and the tests all read it from here.

enum EParams {
  // kGUIScale is 0 and the rest count up by one, so kNumParams (44) is both the table size and the
  // first index that HandleParamChange treats as a command.
  kGUIScale = 0,
  kGUILayout,
  kType,
  kSync,
  kWriteAutomationData,
  kRMSChannelConfig,
  kRMSGain,
  kRMSRefLevel,
  kRMSOffset,
  kRMSMeterMode,
  kRMSWindow,
  kRMSWeighting,
  // Each mode's output parameters must stay adjacent and in reading order, because
  // WriteOutputParams writes to consecutive indices starting at the first output reading's index.
  kOutRMSIL,
  kOutRMSML,
  kOutRMSMLMax,
  kOutRMSPeakMax,
  kOutRMSTPMax,
  kOutRMSCrest,
  kEBUChannelConfig,
  kEBUGain,
  kEBURefLevel,
  kEBUOffset,
  kOutEBUIL,
  kOutEBUML,
  kOutEBUMLMax,
  kOutEBUSL,
  kOutEBUSLMax,
  kOutEBUTPMax,
  kOutEBULRA,
  kDialChannelConfig,
  kDialGain,
  kDialRefLevel,
  kDialOffset,
  kDialSWindow,
  kOutDialIL,
  kOutDialLRA,
  kOutDialPercentage,
  kOutDialSL,
  kOutDialSLMax,
  kOutDialTPMax,
  kOutDialNLRA,
  kReset,
  kToggleTooltips,
  kEnableTruePeak,
  kNumParams
};

// Indices above the parameter list that controls send to OnParamChange.
enum ECommands {
  // The Match commands run in ascending groups of RMS, then EBU, then Dial. MatchGainToReference
  // picks the meter by comparing against kCmdMatchRMSTruePeak and kCmdMatchEBUTruePeak, so this
  // grouping carries meaning.
  kCmdMatchRMSIntegrated = 46,
  kCmdMatchRMSMomentaryMax = 47,
  kCmdMatchRMSPeak = 48,
  kCmdMatchRMSTruePeak = 49,
  kCmdMatchEBUIntegrated = 50,
  kCmdMatchEBUShortTermMax = 51,
  kCmdMatchEBUMomentaryMax = 52,
  kCmdMatchEBUTruePeak = 53,
  kCmdMatchDialIntegrated = 54,
  kCmdMatchDialShortTermMax = 55,
  kCmdMatchDialMomentaryMax = 56,
  kCmdMatchDialTruePeak = 57,
  kCmdResetScaleCtrlClick = 58,
  kCmdResizeDrag = 59,
  kCmdResetScale = 60,
  kCmdSaveDefaultPreset = 62
};

// Measurement modes, the values of "Type".
enum EMeterType { kTypeRMS = 0, kTypeEBU = 1, kTypeDIAL = 2 };

// Only Double parameters use step, shape and label freely; the other two kinds hold whole numbers
// (see IsWholeNumberKind).
enum class ParamKind { Integer, Enumerated, Double };

struct ParamSpec
{
  const char* name;
  ParamKind kind;
  double minimum;  // Integer and Double only; enumerations run from 0 to textCount - 1
  double maximum;
  double step;  // Double only
  double defaultValue;
  const char* label;
  double shape;  // Double only
  bool partial;  // carried by partial state and partial preset files
  const char* const* texts;
  int textCount;
};

namespace brelvo_texts {
// Each array's length becomes the textCount and sets the maximum of the EnumSpec that uses it.
inline constexpr const char* kOffOn[] = {"Off", "On"};
inline constexpr const char* kTypes[] = {"RMS", "EBU", "DIAL"};
inline constexpr const char* kRMSConfigs[] = {"Stereo", "Left", "Right", "4 Ch.", "6 Ch."};
inline constexpr const char* kLoudnessConfigs[] = {"1.0", "2.0", "4.0", "4.1", "5.1"};
inline constexpr const char* kRMSModes[] = {"SUM", "AES17", "AVG"};
inline constexpr const char* kWeightings[] = {"---", "BS1770", "Leq(A)", "Leq(B)", "Leq(C)", "Leq(M)", "Leq(A)+3"};
}  // namespace brelvo_texts

template <int Count>
constexpr ParamSpec EnumSpec(const char* name, int defaultValue, const char* const (&texts)[Count], bool partial)
{
  // Enumerations run from 0 to Count - 1 in steps of 1, so kTypes with three texts gives a maximum
  // of 2. Label, shape and the remaining fields take fixed values.
  return {name, ParamKind::Enumerated, 0.0, double(Count - 1), 1.0, double(defaultValue), "", 1.0, partial, texts,
          Count};
}

constexpr ParamSpec DoubleSpec(const char* name, double minimum, double maximum, double step, double defaultValue,
                               const char* label, double shape, bool partial)
{
  return {name, ParamKind::Double, minimum, maximum, step, defaultValue, label, shape, partial, nullptr, 0};
}

// An output parameter: step 0.1, shape 1, default at its minimum, never partial.
constexpr ParamSpec OutputSpec(const char* name, double minimum, double maximum, const char* label)
{
  return DoubleSpec(name, minimum, maximum, 0.1, minimum, label, 1.0, false);
}

// Holds one entry per EParams value, in enum order. The gains span -60 to 60 and GUI Scale spans
// 0.5 to 3, the same limits MatchGainToReference and ApplyResizeDrag clamp to. Output parameters
// default to their floor, and their ranges are what WriteOutputParams clamps each reading into
// before informing the host.
inline constexpr ParamSpec kParamSpecs[kNumParams] = {
    DoubleSpec("GUI Scale", 0.5, 3.0, 0.1, 1.0, "", 1.0, false),
    {"GUI Layout", ParamKind::Integer, 0.0, 1.0, 1.0, 1.0, "", 1.0, false, nullptr, 0},
    EnumSpec("Type", 0, brelvo_texts::kTypes, true),
    EnumSpec("Sync", 0, brelvo_texts::kOffOn, false),
    EnumSpec("WriteAutomationData", 0, brelvo_texts::kOffOn, false),
    EnumSpec("RMS Channel Config", 0, brelvo_texts::kRMSConfigs, true),
    DoubleSpec("RMS Gain", -60.0, 60.0, 0.1, 0.0, "dB", 1.0, false),
    DoubleSpec("RMS RefLevel", -120.0, 120.0, 0.1, -18.0, "dBFS", 1.0, true),
    EnumSpec("RMS Offset", 0, brelvo_texts::kOffOn, true),
    EnumSpec("RMS Meter Mode", 0, brelvo_texts::kRMSModes, true),
    DoubleSpec("RMS Window", 10.0, 10000.0, 1.0, 600.0, "ms", 2.5, true),
    EnumSpec("RMS Weighting Filer Mode", 0, brelvo_texts::kWeightings, true),
    OutputSpec("OUT:RMS IL", kLevelFloorDb, 24.0, "dBFS"),
    OutputSpec("OUT:RMS ML", kLevelFloorDb, 24.0, "dBFS"),
    OutputSpec("OUT:RMS ML Max", kLevelFloorDb, 24.0, "dBFS"),
    OutputSpec("OUT:RMS Peak Max", kLevelFloorDb, 24.0, "dBFS"),
    OutputSpec("OUT:RMS TP Max", kLevelFloorDb, 24.0, "dBTP"),
    OutputSpec("OUT:RMS Crest", 0.0, 144.0, "dB"),
    EnumSpec("EBU Channel Config", 1, brelvo_texts::kLoudnessConfigs, true),
    DoubleSpec("EBU Gain", -60.0, 60.0, 0.1, 0.0, "LU", 1.0, false),
    DoubleSpec("EBU RefLevel", -60.0, 12.0, 0.1, -23.0, "LUFS", 1.0, true),
    EnumSpec("EBU Offset", 0, brelvo_texts::kOffOn, true),
    OutputSpec("OUT:EBU IL", kLoudnessFloorLufs, 24.0, "LUFS"),
    OutputSpec("OUT:EBU ML", kLevelFloorDb, 24.0, "LUFS"),
    OutputSpec("OUT:EBU ML Max", kLevelFloorDb, 24.0, "LUFS"),
    OutputSpec("OUT:EBU SL", kLevelFloorDb, 24.0, "LUFS"),
    OutputSpec("OUT:EBU SL Max", kLevelFloorDb, 24.0, "LUFS"),
    OutputSpec("OUT:EBU TP Max", kLevelFloorDb, 24.0, "dBTP"),
    OutputSpec("OUT:EBU LRA", 0.0, 144.0, "LU"),
    EnumSpec("Dial Channel Config", 1, brelvo_texts::kLoudnessConfigs, true),
    DoubleSpec("Dial Gain", -60.0, 60.0, 0.1, 0.0, "LK", 1.0, false),
    DoubleSpec("Dial RefLevel", -60.0, 12.0, 0.1, -24.0, "LKFS", 1.0, true),
    EnumSpec("Dial Offset", 0, brelvo_texts::kOffOn, true),
    DoubleSpec("Dial S-Window", 10.0, 99999.0, 1.0, 3000.0, "ms", 4.0, true),
    OutputSpec("OUT:DIAL IL", kLoudnessFloorLufs, 24.0, "LKFS"),
    OutputSpec("OUT:DIAL LRA", 0.0, 144.0, "LK"),
    OutputSpec("OUT:DIAL Percentage", 0.0, 100.0, "%"),
    OutputSpec("OUT:DIAL SL", kLevelFloorDb, 24.0, "LKFS"),
    OutputSpec("OUT:DIAL SL Max", kLevelFloorDb, 24.0, "LKFS"),
    OutputSpec("OUT:DIAL TP Max", kLevelFloorDb, 24.0, "dBTP"),
    OutputSpec("OUT:DIAL NLRA", 0.0, 144.0, "LK"),
    EnumSpec("Reset", 0, brelvo_texts::kOffOn, false),
    EnumSpec("Toggle Tooltips", 1, brelvo_texts::kOffOn, false),
    EnumSpec("Enable TruePeak measurement", 1, brelvo_texts::kOffOn, false),
};

constexpr bool IsWholeNumberKind(int index)
{
  // True for Integer and Enumerated entries, so GUI Layout and Type give true while GUI Scale
  // gives false.
  return kParamSpecs[index].kind != ParamKind::Double;
}
