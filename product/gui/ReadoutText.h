#pragma once
// The texts of the peak numbers under the bars and of the numeric readouts.

// Longest text a meter control shows, with its terminating zero.
constexpr int kReadoutTextSize = 32;

// A peak number: the level rounded to 0.1 dB after a leading blank (" -12.3"), or "-inf" at or
// below -144 dB.
void FormatPeakNumber(char (&text)[kReadoutTextSize], double db);

// A readout: "---" when not valid; "-inf" when floorValue is above value; otherwise value (minus
// refLevel when offsetOn) with the given number of decimals. A result that rounds to zero prints
// without a minus sign.
void FormatReadout(char (&text)[kReadoutTextSize], bool offsetOn, bool valid, int decimals, double value,
                   double refLevel, double floorValue);
