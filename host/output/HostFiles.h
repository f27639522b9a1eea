// The harness's files: which file a path names, reading a file whole within a bound, and writing a
// file so that an existing one is replaced only once the new one is complete.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A file as the file system knows it: by device and inode when it exists, else by the resolved path
// it will be made at.
struct FileIdentity
{
  bool mExists = false;
  dev_t mDevice = 0;
  ino_t mInode = 0;
  mode_t mMode = 0;
  std::string mPath;  // links and relative parts resolved; for a new file, in its folder's resolved path

  bool IsFolder() const;
  bool IsRegular() const;
};

// Identifies the file at path. False with the reason when no file can be there: an empty path, a
// missing folder, a link to nothing.
bool IdentifyFile(const std::string& path, FileIdentity* identity, std::string* reason);

// True when both name one file: the same inode (hard links included), or the same new path.
bool SameFile(const FileIdentity& a, const FileIdentity& b);

// Identifies the file an output path makes or replaces. False with the reason when it cannot be
// one: what IdentifyFile refuses, a folder, anything else but a regular file.
bool IdentifyOutput(const std::string& path, FileIdentity* identity, std::string* reason);

// A rule of a command's files: the file written must not be the other one, whatever paths or links
// name them.
struct DistinctFiles
{
  const char* mRule;  // "the output file must not be the input file"
  const std::string& mWrittenPath;
  const FileIdentity& mWritten;
  const std::string& mOtherPath;
  const FileIdentity& mOther;
  bool mOtherIsRead;  // a file read that does not exist breaks no rule: its reader says so
};

// False with a message (the rule, and that both paths name the same file) for the first rule
// broken. A rule with an empty path does not apply.
bool CheckDistinctFiles(const std::vector<DistinctFiles>& rules, std::string* message);

// Reads a regular file or a pipe whole. Folders, devices and anything longer than maxBytes are
// refused before their data is read; false with the reason (for a file too long: that it holds more
// than maxBytes bytes, then bound, which says what the bound is).
bool ReadWholeFile(const std::string& path, size_t maxBytes, const std::string& bound, std::vector<uint8_t>* data,
                   std::string* reason);

// A new file written under a unique temporary name in its target's folder. Commit replaces the
// target with it; a file not committed is removed, so a failed write leaves the target as it was,
// and so is one left when a signal ends the program (SignalCleanup). The folder is held open, so the
// file is removed from wherever the folder was moved meanwhile.
class ReplacingFile
{
public:
  ReplacingFile() = default;
  ~ReplacingFile();
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  // Creates the temporary file beside target (a resolved path, FileIdentity::mPath).
  bool Open(const std::string& target, std::string* reason);
  int Descriptor() const { return mDescriptor; }
  bool Write(const void* data, size_t size, std::string* reason);
  // Flushes the data to the disk, gives the file the mode of the file it replaces, and renames it
  // over the target. A folder or file gone meanwhile is named in the reason.
  bool Commit(std::string* reason);
  // Removes the temporary file.
  void Discard();

private:
  std::string mTarget, mFolderPath, mTemporary;  // mTemporary: the name in the folder
  int mFolder = -1;                              // the target's folder, held open while the file is
  int mDescriptor = -1;
  int mCleanupSlot = -1;  // the temporary file is removed if a signal ends the program
};
