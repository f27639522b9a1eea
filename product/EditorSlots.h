#pragma once
// Positions in the index lists of the editor's readout and meter controls (Brelvo::mReadoutCtrls,
// Brelvo::mMeterCtrls). Plain constants, so that the plug-in's class can size the lists without
// depending on the GUI.

// Positions in Brelvo::mReadoutCtrls: 2i and 2i + 1 are value and unit of readout i.
enum EReadoutSlot { kNumReadouts = 20, kMeterCaptionSlot = 40, kMeterUnitSlot = 41, kNumReadoutSlots = 42 };

// Positions in Brelvo::mMeterCtrls: six entries per role, one per channel. The level bars and lamps
// belong to the RMS and EBU modes, the dialogue bars and lamps to the DIAL mode.
enum EMeterSlot {
  kNumMeterChannels = 6,
  kLevelBarSlot = 0,
  kLevelLedSlot = 6,
  kDialogueBarSlot = 12,
  kDialogueLedSlot = 18,
  kPeakTextSlot = 24,
  kChannelLabelSlot = 30,
  kNumMeterSlots = 36
};
