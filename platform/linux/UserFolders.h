#pragma once

class WDL_String;

// The user's data folder on this platform: $XDG_DATA_HOME, else $HOME/.local/share, without a
// trailing slash. Relative or unset variables are ignored (never the working directory); out is
// empty when no absolute folder is known.
void UserAppSupportFolder(WDL_String* out);

// Creates the folder and every missing parent, mode 0777 under the process's own umask. True when
// the path names a folder afterwards; false for an empty path or when creation failed.
bool CreateFolderIfMissing(const WDL_String* path);
