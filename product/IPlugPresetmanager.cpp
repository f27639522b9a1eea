#include "product/IPlugPresetmanager.h"

#include "plug/IPlugBase.h"
#include "product/BrelvoIdentity.h"

#include <atomic>
#include <cstdio>
#include <unistd.h>

namespace {

constexpr const char* kDefaultFile = "default";
constexpr const char* kExtension = ".qvp";

}  // namespace

void IPlugPresetmanager::Init(IPlugBase* plug, const WDL_String& presetFolder)
{
  mPresetPlug = plug;
  mPresetFolder.Set(presetFolder.Get());
  mCurrentPresetName.Set("Init");
}

bool IPlugPresetmanager::LoadDefaultPreset(bool load)
{
  if (!load) return false;
  const bool read =
      mPresetPlug && mPresetFolder.GetLength() > 0 &&
      mPresetPlug->LoadPresetXMLFile(kBrelvoVendor, kBrelvoName, kBrelvoVersion, mPresetFolder.Get(), kDefaultFile,
                                     kExtension, &mCurrentPresetName, false, false, nullptr);
  if (!read) mCurrentPresetName.Set("Init");
  return read;
}

bool IPlugPresetmanager::SaveDefaultPreset(const WDL_String& folder)
{
  if (!mPresetPlug || folder.GetLength() == 0) return false;

  // A temporary name of its own per process and call, so two instances never share one.
  static std::atomic<unsigned> saveCount{0};
  char tempFile[64];
  std::snprintf(tempFile, sizeof tempFile, ".%s.%ld.%u", kDefaultFile, long(getpid()), saveCount.fetch_add(1));

  WDL_String tempPath(folder.Get());  // extended to the full path by the save
  WDL_String presetName(mPresetPlug->GetPresetName(mPresetPlug->GetCurrentPresetIdx()));
  const bool written = mPresetPlug->SavePresetXMLFile(kBrelvoVendor, kBrelvoName, kBrelvoVersion, &tempPath, tempFile,
                                                      ".tmp", &presetName, false, false, nullptr);
  WDL_String target(folder.Get());
  target.Append(kDefaultFile);
  target.Append(kExtension);
  if (written && std::rename(tempPath.Get(), target.Get()) == 0) return true;
  std::remove(tempPath.Get());
  return false;
}
