#pragma once
// The user preset folder as the preset browser sees it: which files are presets, the "User" menu
// built from them, and the parts of a preset file's path.

#include <string>
#include <vector>

#include "platform/wdl/WDL_String.h"

class IPopupMenu;
struct dirent;

// True when name ends in dotExtension (".qvp") in any letter case and has a name before it.
bool HasPresetExtension(const char* name, const char* dotExtension);

// True when the entry of folder is a regular file. Where the listing does not tell the entry's
// type, the file itself is asked; a symbolic link is not a regular file.
bool IsRegularFileEntry(const char* folder, const struct dirent* entry);

// Appends to menu one item per preset file of folder, in alphabetical order, labelled with the
// file name without its extension, while no more than maxIndex items were appended before (at
// most maxIndex + 1 items). fileNames, when given, receives the file name of every item. Returns
// the number of items appended; 0 when the folder cannot be listed.
int ScanUserPresets(IPopupMenu* menu, const char* folder, const char* dotExtension, int maxIndex,
                    std::vector<std::string>* fileNames = nullptr);

// A path taken apart: the folder up to and including the last slash, the file name after it, and
// the file name's extension from its last dot on ("" without one).
struct PresetPath
{
  WDL_String folder;
  WDL_String name;  // the file name without its extension
  WDL_String extension;
};

PresetPath SplitPresetPath(const char* path);
