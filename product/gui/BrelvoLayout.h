#pragma once

#include "platform/wdl/WDL_String.h"
#include "product/EditorSlots.h"
// Constants of the editor's layout: the layout modes, the positions in the index lists the layout
// records (EditorSlots.h), and the texts left to the product (logo words, web addresses).

// Modes of Brelvo::LayoutGUI.
enum ELayoutMode { kLayoutBuild = 0, kLayoutRescale = 1 };

// The mode (kTypeRMS, kTypeEBU or kTypeDIAL) of readout i, and its two caption lines as one text
// ("Integrated Loudness", "Crest").
int ReadoutMode(int readout);
WDL_String ReadoutCaption(int readout);

// The three lines beside the logo: the product's long name, one word a line.
inline constexpr const char* kLogoWords[3] = {"Broadcast", "Loudness", "Meter"};

// The product's own pages, opened from the help menu.
inline constexpr const char* kManualURL = "https://brelvo.example/manual/Brelvo-Manual.pdf";
inline constexpr const char* kChangelogURL = "https://brelvo.example/#changelog";
