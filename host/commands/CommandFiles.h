// The file checks the commands of brelvo-host make before they read or write anything, each
// reporting what it refuses.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "host/output/HostFiles.h"

// True, with a message, when an input path names a folder.
bool RefuseFolderInput(const std::string& path, std::ostream& err);

// Says that path cannot be written, and why.
void ReportCannotWrite(const std::string& path, const std::string& reason, std::ostream& err);

// Names the file an output path will make or replace; false with a message when it cannot be one.
bool IdentifyOutputFile(const std::string& path, FileIdentity* identity, std::ostream& err);

// False with a message when a file written is a file read or another file written.
bool CheckFilesDistinct(const std::vector<DistinctFiles>& rules, std::ostream& err);
