#pragma once

#include "platform/wdl/WDL_String.h"
#include "plug/IPlugStructs.h"

class IPlugBase;

// Mix-in of the plug-in that keeps the preset folder, the "Factory Default" record and the current
// preset name, reads the default preset file at start-up and writes it on "Save as Default".
class IPlugPresetmanager
{
public:
  IPlugPresetmanager() = default;
  virtual ~IPlugPresetmanager() = default;

  // Makes the factory presets; returns how many.
  virtual int MakeFactoryPresets() { return 0; }
  virtual void MakeFactoryDefaultPreset(IPreset* record) { (void)record; }

  void Init(IPlugBase* plug, const WDL_String& presetFolder);
  // Reads the default preset file into the parameter values; true when it was read. Without a
  // preset folder nothing is read.
  bool LoadDefaultPreset(bool load);
  // Writes the current values as the default preset file of folder: into a temporary file that
  // then replaces the old one, so a failed write leaves the previous file whole. False on failure
  // and without a folder.
  bool SaveDefaultPreset(const WDL_String& folder);
  // The default preset file's path in folder.
  static WDL_String DefaultPresetPath(const WDL_String& folder);

  IPlugBase* mPresetPlug = nullptr;
  WDL_String mPresetFolder;
  IPreset mFactoryDefault;
  WDL_String mCurrentPresetName;

private:
  // Says on the standard error stream which default preset file was read, or why one that is there
  // was not.
  void ReportDefaultPreset(bool read) const;
};
