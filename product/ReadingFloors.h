#pragma once
// The floors of the readings, in one place. kLevelFloorDb, what the conversions give for silence,
// and the absolute gate come from the engine; an output parameter's minimum is its reading's floor.

#include "engine/levels/LevelConversions.h"
#include "engine/loudness/GatedBlockRing.h"

// RMS levels (but the momentary maximum), sample peaks and true peaks: a readout shows "-inf"
// below it.
inline constexpr double kReadoutFloorDb = -143.0;

// Loudness readouts and the integrated loudness: the absolute gate, below which no block counts.
inline constexpr double kLoudnessFloorLufs = kAbsoluteGateLufs;

// Ranges, the crest factor and the speech percentage never read below 0.
inline constexpr double kZeroFloor = 0.0;
