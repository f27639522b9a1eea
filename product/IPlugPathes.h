#pragma once

#include "platform/wdl/WDL_String.h"

class IPlugBase;

// Mix-in of the plug-in that finds and creates the user folder and the user preset folder.
class IPlugPathes
{
public:
  IPlugPathes() = default;

  // Fills both folders and creates them (with their parents) when missing. Both stay empty when
  // the platform knows no user folder, so nothing is ever read from or written to the working
  // directory.
  void Init();

  IPlugBase* mPathesPlug = nullptr;
  WDL_String mUserFolder;    // <user data folder>/Brelvo/
  WDL_String mPresetFolder;  // <user folder>AAX/
};
