/*
 * Wraps the file checks of HostFiles so that each one writes a "brelvo-host:" message to err when
 * it refuses, with every path, reason and message passed through PrintableText first.
 */
#include "host/commands/CommandFiles.h"

#include "host/output/HostText.h"

bool RefuseFolderInput(const std::string& path, std::ostream& err)
{
  FileIdentity identity;
  std::string reason;
  // A path that cannot be identified counts as no folder, so it is not refused here.
  if (!IdentifyFile(path, &identity, &reason) || !identity.IsFolder()) return false;
  err << "brelvo-host: " << PrintableText(path) << " is a folder, not an audio file\n";
  return true;
}

void ReportCannotWrite(const std::string& path, const std::string& reason, std::ostream& err)
{
  err << "brelvo-host: cannot write " << PrintableText(path) << ": " << PrintableText(reason) << "\n";
}

bool IdentifyOutputFile(const std::string& path, FileIdentity* identity, std::ostream& err)
{
  std::string reason;
  if (IdentifyOutput(path, identity, &reason)) return true;
  ReportCannotWrite(path, reason, err);
  return false;
}

bool CheckFilesDistinct(const std::vector<DistinctFiles>& rules, std::ostream& err)
{
  std::string message;
  if (CheckDistinctFiles(rules, &message)) return true;
  err << "brelvo-host: " << PrintableText(message) << "\n";
  return false;
}
