#pragma once

struct RMSMeter;
struct LoudnessMeter;
struct DialogLoudnessMeter;

// Readings of the meter objects in the form the match commands and the output parameters use:
// levels in dB (LUFS for loudness) after the readers' conversions, rounding and offsets.

struct MatchLevel
{
  bool valid = false;
  double db = -144.0;
};

// which: 0 integrated, 1 momentary maximum, 2 sample-peak maximum, 3 true-peak maximum. Validity is
// judged on the converted level before the calculation mode's offset is added, so a meter that has
// measured nothing never reads as valid.
MatchLevel RMSMatchLevel(const RMSMeter& meter, int which);
// which: 0 integrated, 1 short-term (S-window) maximum, 2 momentary maximum, 3 true-peak maximum.
MatchLevel LoudnessMatchLevel(const LoudnessMeter& meter, int which);
MatchLevel DialogMatchLevel(const DialogLoudnessMeter& meter, int which);

// The part of a calculation mode's offset ("AES17" adds 3.0103 dB to RMS levels) that a level
// takes: all of it for a measured level, none for a level at the -144 dB floor, which stays the
// floor in every mode. Readouts move their floor by the same amount.
double ModeOffset(double db, double offset);

// Levels rounded to 0.1 dB, as the readouts show them.
// RoundToTenth(AmplitudeToDb(sqrt(meanSquare))): an RMS level before its offset.
double RoundedRMSLevelDb(double meanSquare);
// RoundToTenth(AmplitudeToDb(amplitude)).
double RoundedPeakLevelDb(double amplitude);
// RoundToTenth(PowerToLoudness(power)), in LUFS.
double RoundedLoudnessLevel(double power);

// AmplitudeToDb of the largest true-peak maximum of the six channels (and 0), unrounded. The RMS
// meter's is its GetTruePeakMax, an amplitude.
double LoudnessTruePeakMaxDb(const LoudnessMeter& meter);
double DialogTruePeakMaxDb(const DialogLoudnessMeter& meter);
