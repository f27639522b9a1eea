#pragma once
// Each reading of the three modes defined once: which meter value it is, when it holds a value,
// its floors, decimals, unit, and the readout, output parameter and match command that show it.
// The readouts (GUI timer), the output parameters and the match commands all read these tables.

#include "product/BrelvoParams.h"
#include "product/ReadingFloors.h"

struct RMSMeter;
struct LoudnessMeter;
struct DialogLoudnessMeter;

// What a reading's source gives: its level (in dB, LUFS, LU or percent) before the calculation
// mode's offset, that offset (RMS levels and peaks only), and whether it holds a value yet.
struct SourceLevel
{
  double db;
  double offset;
  bool held;
};

// When a readout shows "---" in place of its value: never, or until its reading holds a value.
enum class EReadoutValidity { kAlways, kOnceHeld };

template <class Meter>
struct Reading
{
  SourceLevel (*source)(const Meter& meter);
  EReadoutValidity validity;
  double floor;       // the readout shows "-inf" below it
  double matchAbove;  // the match command acts on a held level above it
  int decimals;
  bool relative;  // the mode's reference level is taken off while its Offset is on
  const char* unit;
  int output;   // output parameter, or -1
  int command;  // match command, or -1
  int readout;  // readout of the layout, or -1
};

// The readings of each mode, in the order of their output parameters.
constexpr int kMaxReadingsOfMode = 8;
extern const Reading<RMSMeter> kRMSReadings[6];
extern const Reading<LoudnessMeter> kEBUReadings[7];
extern const Reading<DialogLoudnessMeter> kDialReadings[8];

// The reading of a readout, as the layout needs it: its unit and match command.
struct ReadoutReading
{
  const char* unit;
  int command;
};
ReadoutReading ReadingOfReadout(int readout);

// A reading as the readers show it: the level with the part of the mode's offset it takes, and the
// readout floor moved by the same part.
struct ReadingValue
{
  double value;
  double floor;
  bool held;
};

// The part of a calculation mode's offset ("AES17" adds 3.0103 dB to RMS levels) that a level
// takes: all of it for a measured level, none for a level at the floor, which stays the floor in
// every mode.
double ModeOffset(double db, double offset);

// The value of a reading whose source gave level.
template <class Meter>
ReadingValue ValueOf(const Reading<Meter>& reading, const SourceLevel& level)
{
  const double shift = ModeOffset(level.db, level.offset);
  return {level.db + shift, reading.floor + shift, level.held};
}

template <class Meter>
ReadingValue ValueOf(const Reading<Meter>& reading, const Meter& meter)
{
  return ValueOf(reading, reading.source(meter));
}

// Readings of the meter objects in the form the match commands use.
struct MatchLevel
{
  bool valid = false;
  double db = kLevelFloorDb;
};

// The level a match command (kCmdMatch...) of the meter's mode matches. Validity is judged on the
// level before the calculation mode's offset, so a meter that has measured nothing never reads as
// valid.
MatchLevel MatchLevelOf(const RMSMeter& meter, int command);
MatchLevel MatchLevelOf(const LoudnessMeter& meter, int command);
MatchLevel MatchLevelOf(const DialogLoudnessMeter& meter, int command);

// Levels rounded to 0.1 dB, as the readouts show them.
// RoundToTenth(AmplitudeToDb(sqrt(meanSquare))): an RMS level before its offset.
double RoundedRMSLevelDb(double meanSquare);
// RoundToTenth(AmplitudeToDb(amplitude)).
double RoundedPeakLevelDb(double amplitude);
// RoundToTenth(PowerToLoudness(power)), in LUFS.
double RoundedLoudnessLevel(double power);
