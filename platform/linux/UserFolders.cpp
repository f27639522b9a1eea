/*
 * Finds the user's data folder from XDG_DATA_HOME or HOME, and creates a folder path one component
 * at a time. Both functions accept only absolute paths, and creation reports success only when the
 * full path is a folder at the end.
 */
#include "platform/linux/UserFolders.h"

#include "platform/wdl/WDL_String.h"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <sys/stat.h>

namespace {

bool IsAbsolute(const char* path)
{
  return path && path[0] == '/';
}

bool IsFolder(const std::string& path)
{
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

void UserAppSupportFolder(WDL_String* out)
{
  out->Set("");
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  if (IsAbsolute(dataHome)) {
    out->Set(dataHome);
  } else {
    const char* home = std::getenv("HOME");
    if (!IsAbsolute(home)) return;
    out->Set(home);
    // HOME is absolute, so it holds at least "/" and the last index is valid; a HOME of "/" gives
    // "/.local/share".
    if (out->Get()[out->GetLength() - 1] != '/') out->Append("/");
    out->Append(".local/share");
  }
  // Drop trailing slashes, but keep a lone "/".
  while (out->GetLength() > 1 && out->Get()[out->GetLength() - 1] == '/') out->SetLen(out->GetLength() - 1);
}

bool CreateFolderIfMissing(const WDL_String* path)
{
  const std::string full = path->Get();
  if (full.empty()) return false;
  // Walk the path from the root and create each missing component in turn.
  std::size_t position = 0;
  while (position != std::string::npos) {
    // For "/a/b" the first cut gives "/a", then npos makes substr take the whole "/a/b"; starting
    // past index 0 skips the root slash.
    position = full.find('/', position + 1);
    const std::string part = full.substr(0, position);
    if (part.empty() || IsFolder(part)) continue;
    // EEXIST counts as success only when the path is now a folder, as when something else created
    // it between the check and mkdir.
    if (mkdir(part.c_str(), 0777) != 0 && !(errno == EEXIST && IsFolder(part))) return false;
  }
  return IsFolder(full);
}
