#include "product/IPlugPresetmanager.h"

#include "plug/IPlugBase.h"
#include "plug/PrintableText.h"
#include "product/BrelvoIdentity.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <string>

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
  ReportDefaultPreset(read);
  return read;
}

// The start-up preset changes what the plug-in does before any host or user touched it, so which
// file was read, or why one that is there was not, goes to the standard error stream, where a host
// or harness started from a terminal shows it. No file at all is the common case and says nothing.
void IPlugPresetmanager::ReportDefaultPreset(bool read) const
{
  const WDL_String path = DefaultPresetPath(mPresetFolder);
  struct stat info;
  if (mPresetFolder.GetLength() == 0 || lstat(path.Get(), &info) != 0) return;
  // Names and paths with control characters in them are shown escaped.
  const std::string shownPath = PrintableText(path.Get());
  if (read) {
    std::fprintf(stderr, "%s: start-up preset \"%s\" read from %s\n", kBrelvoName,
                 PrintableText(mCurrentPresetName.Get()).c_str(), shownPath.c_str());
    return;
  }
  const char* why = "it is not a regular file";
  if (stat(path.Get(), &info) == 0 && S_ISREG(info.st_mode))
    why = "it is not a preset of this plug-in, or it is damaged or too large";
  else if (errno == ENOENT)
    why = "it is a link to a file that does not exist";
  else if (errno == ELOOP)
    why = "it is a link in a loop of links";
  std::fprintf(stderr, "%s: start-up preset %s not read: %s\n", kBrelvoName, shownPath.c_str(), why);
}

WDL_String IPlugPresetmanager::DefaultPresetPath(const WDL_String& folder)
{
  WDL_String path(folder.Get());
  path.Append(kDefaultFile);
  path.Append(kExtension);
  return path;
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
  const WDL_String target = DefaultPresetPath(folder);
  if (written && std::rename(tempPath.Get(), target.Get()) == 0) return true;
  std::remove(tempPath.Get());
  return false;
}
