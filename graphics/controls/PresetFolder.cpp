/*
 * Preset files are picked from a folder listing by extension and file type, then turned into menu
 * labels, and preset paths are split into parts. ScanUserPresets drives the scan: scandir lists
 * and sorts the entries, and each entry passes HasPresetExtension, then IsRegularFileEntry. Every
 * entry that scandir allocated is freed, whether it was appended or not.
 */
#include "graphics/controls/PresetFolder.h"

#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>

#include "graphics/IPopupMenu.h"

namespace {

char AsciiLower(char c)
{
  return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

bool EndsWithIgnoringCase(const char* text, const char* ending)
{
  const size_t textLength = std::strlen(text), endingLength = std::strlen(ending);
  if (endingLength > textLength) return false;
  const char* tail = text + textLength - endingLength;
  for (size_t i = 0; i < endingLength; ++i)
    if (AsciiLower(tail[i]) != AsciiLower(ending[i])) return false;
  return true;
}

}  // namespace

bool HasPresetExtension(const char* name, const char* dotExtension)
{
  if (!name || !dotExtension || !dotExtension[0]) return false;
  // The name must be longer than the extension, so a file named just ".qvp" is not a preset.
  return std::strlen(name) > std::strlen(dotExtension) && EndsWithIgnoringCase(name, dotExtension);
}

bool IsRegularFileEntry(const char* folder, const struct dirent* entry)
{
  if (entry->d_type == DT_REG) return true;
  if (entry->d_type != DT_UNKNOWN) return false;
  // The path is the folder followed directly by the entry name, so folder has to end in a slash
  // for lstat to find the file.
  WDL_String path(folder);
  path.Append(entry->d_name);
  struct stat info;
  return lstat(path.Get(), &info) == 0 && S_ISREG(info.st_mode);
}

int ScanUserPresets(IPopupMenu* menu, const char* folder, const char* dotExtension, int maxIndex,
                    std::vector<std::string>* fileNames)
{
  if (!menu || !folder || !folder[0]) return 0;
  struct dirent** entries = nullptr;
  const int count = scandir(folder, &entries, nullptr, alphasort);
  if (count < 0) return 0;

  const size_t extensionLength = std::strlen(dotExtension ? dotExtension : "");
  int appended = 0;
  for (int i = 0; i < count; ++i) {
    const char* name = entries[i]->d_name;
    // Once maxIndex + 1 items are appended, the loop goes on only to free the remaining entries; a
    // negative maxIndex appends nothing.
    if (appended <= maxIndex && HasPresetExtension(name, dotExtension) && IsRegularFileEntry(folder, entries[i])) {
      WDL_String label;
      // For example, "Bass.qvp" with ".qvp" gives the label "Bass".
      label.Set(name, int(std::strlen(name) - extensionLength));
      menu->AddItem(label.Get(), -1, 0);
      if (fileNames) fileNames->push_back(name);
      ++appended;
    }
    std::free(entries[i]);
  }
  std::free(entries);
  return appended;
}

PresetPath SplitPresetPath(const char* path)
{
  PresetPath parts;
  const char* all = path ? path : "";
  const char* slash = std::strrchr(all, '/');
  const char* file = slash ? slash + 1 : all;
  if (slash) parts.folder.Set(all, int(file - all));
  const char* dot = std::strrchr(file, '.');
  if (dot) {
    // For example, "a/b/x.qvp" gives folder "a/b/", name "x" and extension ".qvp". A file name
    // whose only dot is its first character, such as ".qvp", keeps an empty name and the whole
    // file name as extension.
    if (dot > file) parts.name.Set(file, int(dot - file));
    parts.extension.Set(dot);
  } else {
    parts.name.Set(file);
  }
  return parts;
}
