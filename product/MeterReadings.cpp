/*
 * Defines one constant table of readings per metering mode, plus the small functions that pull
 * each reading's level out of the meter objects. Each row pairs a source function with its floors,
 * unit, output parameter, match command and readout. Compile-time checks tie the rows to the
 * output parameters' order and labels. ReadingOfReadout looks a readout up across the three
 * tables, MatchLevelOf finds a match command's level in one mode's table, and the rounding helpers
 * turn mean squares, amplitudes and powers into levels to 0.1.
 */
#include "product/MeterReadings.h"

#include "engine/dialog/DialogLoudnessMeter.h"
#include "engine/levels/LevelConversions.h"
#include "engine/levels/RMSMeter.h"
#include "engine/loudness/LoudnessMeter.h"

#include <algorithm>
#include <cmath>

namespace {

// Takes the largest mMax over all oversamplers, starting from 0.0, so silence gives an amplitude
// of 0.
template <class Oversamplers>
double LargestTruePeak(const Oversamplers& truePeaks)
{
  double largest = 0.0;
  for (const auto& oversampler : truePeaks) largest = std::max(largest, oversampler.mMax);
  return largest;
}

// A ring of gated blocks (or of the dialogue gate) holds a value once a block has been stored.
template <class Ring>
bool HoldsBlock(const Ring& ring)
{
  return ring.mWrapped != 0 || ring.mWritePos > 0;
}

// Loudness levels, ranges and the crest carry no calculation-mode offset; held defaults to true.
SourceLevel Level(double db, bool held = true)
{
  return {db, 0.0, held};
}

// The RMS level readings take the meter's level offset and the peak readings its peak offset; all
// of them always count as held.
SourceLevel RMSIntegrated(const RMSMeter& m)
{
  return {RoundedRMSLevelDb(m.mIntegratedMeanSquare), m.mLevelOffsetDb, true};
}
SourceLevel RMSMomentary(const RMSMeter& m)
{
  return {RoundedRMSLevelDb(m.mMeanSquare), m.mLevelOffsetDb, true};
}
SourceLevel RMSMomentaryMax(const RMSMeter& m)
{
  return {RoundedRMSLevelDb(m.mMeanSquareMax), m.mLevelOffsetDb, true};
}
SourceLevel RMSPeakMax(const RMSMeter& m)
{
  return {RoundedPeakLevelDb(m.mSamplePeakMax), m.mPeakOffsetDb, true};
}
SourceLevel RMSTruePeakMax(const RMSMeter& m)
{
  return {RoundedPeakLevelDb(m.GetTruePeakMax()), m.mPeakOffsetDb, true};
}
SourceLevel RMSCrest(const RMSMeter& m)
{
  return Level(m.GetCrest());
}

// The readings both loudness meters have. A window's level is held once it has emitted a value.
enum EWindowValue { kShortTermNow, kShortTermMax, kMomentaryNow, kMomentaryMax };

template <EWindowValue Which, class Meter>
SourceLevel WindowLevel(const Meter& m)
{
  // Which picks the window at compile time: both short-term values read mShortTerm and both
  // momentary ones mMomentary; the Now values take the current mean square, the Max values its
  // maximum.
  const MeanSquareWindow& window = Which == kShortTermNow || Which == kShortTermMax ? m.mShortTerm : m.mMomentary;
  const double power = Which == kShortTermNow || Which == kMomentaryNow ? window.mMeanSquare : window.mMax;
  return Level(RoundedLoudnessLevel(power), window.mHasValue != 0);
}
template <class Meter>
SourceLevel TruePeakMax(const Meter& m)
{
  return Level(AmplitudeToDb(LargestTruePeak(m.mTruePeak)));
}
template <class Meter>
SourceLevel Range(const Meter& m)
{
  return Level(m.mRange.mRange, HoldsBlock(m.mRange));
}

SourceLevel EBUIntegrated(const LoudnessMeter& m)
{
  // The integrated loudness is already a level, so it is only rounded, not converted from power.
  return Level(RoundToTenth(m.mIntegrated.mLoudness), HoldsBlock(m.mIntegrated));
}
SourceLevel DialIntegrated(const DialogLoudnessMeter& m)
{
  return Level(RoundedLoudnessLevel(m.mGate.mSpeechMeanSquare), HoldsBlock(m.mGate));
}
SourceLevel DialRange(const DialogLoudnessMeter& m)
{
  return Level(m.mDialogRange.mRange, HoldsBlock(m.mDialogRange));
}
// The share of speech blocks among the blocks counted, in percent; 0 before the first.
SourceLevel SpeechPercentage(const DialogLoudnessMeter& m)
{
  // Example: 30 speech blocks of 40 counted give 75 percent; with no blocks the result is 0 rather
  // than a division by zero.
  const int blocks = m.mGate.mBlockCount;
  return Level(blocks > 0 ? 100.0 * m.mGate.mSpeechBlockCount / blocks : 0.0, HoldsBlock(m.mGate));
}

constexpr EReadoutValidity kAlways = EReadoutValidity::kAlways;
constexpr EReadoutValidity kOnceHeld = EReadoutValidity::kOnceHeld;

template <class Meter, int Count>
MatchLevel MatchLevelIn(const Reading<Meter> (&readings)[Count], const Meter& meter, int command)
{
  // Starts invalid at the floor, which is what comes back when no reading in the table has this
  // command.
  MatchLevel level;
  for (const Reading<Meter>& reading : readings) {
    if (reading.command != command) continue;
    const SourceLevel source = reading.source(meter);
    // Validity is judged on the source level before the offset, while db takes the offset through
    // ValueOf.
    level.valid = source.held && source.db > reading.matchAbove;
    level.db = ValueOf(reading, source).value;
  }
  return level;
}

template <class Meter, int Count>
bool FindReadout(const Reading<Meter> (&readings)[Count], int readout, ReadoutReading* found)
{
  // The first row in the table with this readout supplies its unit and command.
  for (const Reading<Meter>& reading : readings)
    if (reading.readout == readout) {
      *found = {reading.unit, reading.command};
      return true;
    }
  return false;
}

// Each table lists its mode's output parameters in index order, the order they are written in.
template <class Meter, int Count>
constexpr bool OutputsInOrder(const Reading<Meter> (&readings)[Count], int first, int count)
{
  // Example for the dialogue table with count 7: rows 0 to 6 must name outputs kOutDialIL to
  // kOutDialIL + 6, and the eighth row must name -1.
  for (int i = 0; i < Count; ++i)
    if (i < count ? readings[i].output != first + i : readings[i].output != -1) return false;
  return true;
}

constexpr bool SameText(const char* a, const char* b)
{
  while (*a && *a == *b) ++a, ++b;
  return *a == *b;
}

// A reading's unit is that of its output parameter.
template <class Meter, int Count>
constexpr bool UnitsOfOutputs(const Reading<Meter> (&readings)[Count])
{
  // Rows without an output parameter are skipped; each other row's unit must equal the label in
  // kParamSpecs at its output.
  for (const Reading<Meter>& reading : readings)
    if (reading.output >= 0 && !SameText(reading.unit, kParamSpecs[reading.output].label)) return false;
  return true;
}

constexpr double kFloor = kLevelFloorDb;
constexpr double kGate = kLoudnessFloorLufs;

}  // namespace

// source, validity, floor, match above, decimals, relative, unit, output, command, readout
constexpr Reading<RMSMeter> kRMSReadings[6] = {
    {RMSIntegrated, kAlways, kReadoutFloorDb, kFloor, 1, true, "dBFS", kOutRMSIL, kCmdMatchRMSIntegrated, 0},
    {RMSMomentary, kAlways, kReadoutFloorDb, kFloor, 1, true, "dBFS", kOutRMSML, -1, 1},
    {RMSMomentaryMax, kAlways, kFloor, kFloor, 1, true, "dBFS", kOutRMSMLMax, kCmdMatchRMSMomentaryMax, 2},
    {RMSPeakMax, kAlways, kReadoutFloorDb, kFloor, 1, false, "dBFS", kOutRMSPeakMax, kCmdMatchRMSPeak, 3},
    {RMSTruePeakMax, kAlways, kReadoutFloorDb, kFloor, 1, false, "dBTP", kOutRMSTPMax, kCmdMatchRMSTruePeak, 4},
    {RMSCrest, kAlways, kZeroFloor, kFloor, 1, false, "dB", kOutRMSCrest, -1, 5},
};

// Readouts run from 6 to 12 in layout order, not table order; integrated and range show "---"
// until their rings hold a block.
constexpr Reading<LoudnessMeter> kEBUReadings[7] = {
    {EBUIntegrated, kOnceHeld, kGate, kGate, 1, true, "LUFS", kOutEBUIL, kCmdMatchEBUIntegrated, 6},
    {WindowLevel<kMomentaryNow>, kAlways, kGate, kFloor, 1, true, "LUFS", kOutEBUML, -1, 9},
    {WindowLevel<kMomentaryMax>, kAlways, kGate, kFloor, 1, true, "LUFS", kOutEBUMLMax, kCmdMatchEBUMomentaryMax, 10},
    {WindowLevel<kShortTermNow>, kAlways, kGate, kFloor, 1, true, "LUFS", kOutEBUSL, -1, 7},
    {WindowLevel<kShortTermMax>, kAlways, kGate, kFloor, 1, true, "LUFS", kOutEBUSLMax, kCmdMatchEBUShortTermMax, 8},
    {TruePeakMax, kAlways, kReadoutFloorDb, kFloor, 1, false, "dBTP", kOutEBUTPMax, kCmdMatchEBUTruePeak, 11},
    {Range, kOnceHeld, kZeroFloor, kFloor, 1, false, "LU", kOutEBULRA, -1, 12},
};

// The last row has no output or readout and serves only the momentary-maximum match command, so
// only the first seven rows are checked as outputs.
constexpr Reading<DialogLoudnessMeter> kDialReadings[8] = {
    {DialIntegrated, kOnceHeld, kGate, kGate, 1, true, "LKFS", kOutDialIL, kCmdMatchDialIntegrated, 13},
    {DialRange, kOnceHeld, kZeroFloor, kFloor, 1, false, "LK", kOutDialLRA, -1, 16},
    {SpeechPercentage, kOnceHeld, kZeroFloor, kFloor, 0, false, "%", kOutDialPercentage, -1, 17},
    {WindowLevel<kShortTermNow>, kAlways, kGate, kFloor, 1, true, "LKFS", kOutDialSL, -1, 14},
    {WindowLevel<kShortTermMax>, kAlways, kGate, kFloor, 1, true, "LKFS", kOutDialSLMax, kCmdMatchDialShortTermMax, 15},
    {TruePeakMax, kAlways, kReadoutFloorDb, kFloor, 1, false, "dBTP", kOutDialTPMax, kCmdMatchDialTruePeak, 18},
    {Range, kOnceHeld, kZeroFloor, kFloor, 1, false, "LK", kOutDialNLRA, -1, 19},
    {WindowLevel<kMomentaryMax>, kAlways, kGate, kFloor, 1, true, "LKFS", -1, kCmdMatchDialMomentaryMax, -1},
};

// Evaluated at compile time, so a reordered table or a mismatched unit stops the build instead of
// writing to the wrong output.
static_assert(OutputsInOrder(kRMSReadings, kOutRMSIL, 6));
static_assert(OutputsInOrder(kEBUReadings, kOutEBUIL, 7));
static_assert(OutputsInOrder(kDialReadings, kOutDialIL, 7));
static_assert(UnitsOfOutputs(kRMSReadings) && UnitsOfOutputs(kEBUReadings) && UnitsOfOutputs(kDialReadings));

double ModeOffset(double db, double offset)
{
  // Example: -20 dB with a 3.0103 offset takes the full 3.0103, while a level at kLevelFloorDb
  // takes 0 and stays at the floor.
  return db > kLevelFloorDb ? offset : 0.0;
}

double RoundedRMSLevelDb(double meanSquare)
{
  // A negative mean square is clamped to 0 before the square root, so it reads as zero amplitude
  // rather than NaN.
  return RoundToTenth(AmplitudeToDb(std::sqrt(std::max(0.0, meanSquare))));
}

double RoundedPeakLevelDb(double amplitude)
{
  return RoundToTenth(AmplitudeToDb(amplitude));
}

double RoundedLoudnessLevel(double power)
{
  return RoundToTenth(PowerToLoudness(power));
}

ReadoutReading ReadingOfReadout(int readout)
{
  ReadoutReading found = {"", -1};
  // Searches the RMS, EBU and dialogue tables in that order and stops at the first hit; with no
  // hit the unit stays empty and the command -1.
  if (!FindReadout(kRMSReadings, readout, &found) && !FindReadout(kEBUReadings, readout, &found))
    FindReadout(kDialReadings, readout, &found);
  return found;
}

MatchLevel MatchLevelOf(const RMSMeter& meter, int command)
{
  return MatchLevelIn(kRMSReadings, meter, command);
}

MatchLevel MatchLevelOf(const LoudnessMeter& meter, int command)
{
  return MatchLevelIn(kEBUReadings, meter, command);
}

MatchLevel MatchLevelOf(const DialogLoudnessMeter& meter, int command)
{
  return MatchLevelIn(kDialReadings, meter, command);
}
