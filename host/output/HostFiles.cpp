/*
 * Resolves paths to identities (device and inode for an existing file, the resolved path for one
 * still to be made), so commands can refuse to write over files they read. It also reads files
 * whole within a byte bound and writes outputs through ReplacingFile. A ReplacingFile is opened,
 * written, then committed. Discard runs on every exit of Commit and in the destructor; it closes
 * both descriptors, removes any temporary file still named, and drops its SignalCleanup entry.
 */
#include "host/output/HostFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "host/output/SignalCleanup.h"

namespace {

std::string ErrorText(int error)
{
  return std::strerror(error);
}

// The folder part of a path ("." when it has none) and its last component.
void SplitPath(const std::string& path, std::string* folder, std::string* leaf)
{
  // For example, "a/b" splits into "a" and "b", "/x" into "/" and "x", and "a/" into "a" and an
  // empty leaf.
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) {
    *folder = ".";
    *leaf = path;
  } else {
    *folder = slash == 0 ? "/" : path.substr(0, slash);
    *leaf = path.substr(slash + 1);
  }
}

void TakeStat(const struct stat& info, FileIdentity* identity)
{
  identity->mExists = true;
  identity->mDevice = info.st_dev;
  identity->mInode = info.st_ino;
  identity->mMode = info.st_mode;
}

// Why a finished temporary file (named temporary in the folder open as folderDescriptor, at path
// temporaryPath) could not be renamed over its target: when something was removed or moved while it
// was written, what that was, which the system's words do not say.
std::string RenameFailure(int error, int folderDescriptor, const std::string& temporary,
                          const std::string& temporaryPath, const std::string& target)
{
  std::string folder, leaf;
  SplitPath(target, &folder, &leaf);
  struct stat info;
  // ENOENT from renameat has more than one cause, so the target's folder is checked first, then
  // the temporary file through the held folder descriptor; any other case falls back to the
  // system's text.
  if (error == ENOENT && stat(folder.c_str(), &info) != 0)
    return "its folder " + folder + " no longer exists (removed or renamed while the file was written)";
  if (error == ENOENT && fstatat(folderDescriptor, temporary.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
    return "the file it was written to first, " + temporaryPath + ", was removed before it could take its place";
  return ErrorText(error);
}

}  // namespace

bool FileIdentity::IsFolder() const
{
  return mExists && S_ISDIR(mMode);
}

bool FileIdentity::IsRegular() const
{
  return mExists && S_ISREG(mMode);
}

bool IdentifyFile(const std::string& path, FileIdentity* identity, std::string* reason)
{
  *identity = FileIdentity();
  if (path.empty()) {
    *reason = "an empty file name";
    return false;
  }
  char resolved[PATH_MAX];
  struct stat info;
  // An existing file is identified through its resolved path, so any path or link to it yields the
  // same device and inode.
  if (realpath(path.c_str(), resolved) && stat(resolved, &info) == 0) {
    TakeStat(info, identity);
    identity->mPath = resolved;
    return true;
  }
  // errno comes from whichever of realpath or stat failed; only a missing file goes on to be
  // identified as a new one.
  if (errno != ENOENT) {
    *reason = ErrorText(errno);
    return false;
  }
  // realpath reported ENOENT but lstat finds the path, so the path is a link whose target is
  // missing.
  if (lstat(path.c_str(), &info) == 0) {
    *reason = "it is a link to a file that does not exist";
    return false;
  }
  std::string folder, leaf;
  SplitPath(path, &folder, &leaf);
  // A path ending in "/", "." or ".." names no file that could be made.
  if (leaf.empty() || leaf == "." || leaf == "..") {
    *reason = ErrorText(ENOENT);
    return false;
  }
  if (!realpath(folder.c_str(), resolved) || stat(resolved, &info) != 0 || !S_ISDIR(info.st_mode)) {
    *reason = "its folder " + folder + " does not exist";
    return false;
  }
  const std::string base = resolved;
  // A new file keeps mExists false. Its path is the resolved folder plus the leaf: "out.wav" with
  // the working folder resolved to "/data" gives "/data/out.wav". When the folder is the root, no
  // slash is doubled.
  identity->mPath = base == "/" ? "/" + leaf : base + "/" + leaf;
  return true;
}

bool SameFile(const FileIdentity& a, const FileIdentity& b)
{
  // Existing files match by inode, so hard links match; an existing file never matches a new one.
  if (a.mExists && b.mExists) return a.mDevice == b.mDevice && a.mInode == b.mInode;
  return !a.mExists && !b.mExists && a.mPath == b.mPath;
}

bool IdentifyOutput(const std::string& path, FileIdentity* identity, std::string* reason)
{
  if (!IdentifyFile(path, identity, reason)) return false;
  if (identity->IsFolder())
    *reason = "it is a folder";
  else if (identity->mExists && !identity->IsRegular())
    *reason = "it is not a regular file";
  else
    return true;
  return false;
}

bool CheckDistinctFiles(const std::vector<DistinctFiles>& rules, std::string* message)
{
  for (const DistinctFiles& rule : rules) {
    if (rule.mWrittenPath.empty() || rule.mOtherPath.empty()) continue;
    if (rule.mOtherIsRead && !rule.mOther.mExists) continue;
    if (!SameFile(rule.mWritten, rule.mOther)) continue;
    *message = std::string(rule.mRule) + ": " + rule.mWrittenPath + " and " + rule.mOtherPath + " are the same file";
    return false;
  }
  return true;
}

bool ReadWholeFile(const std::string& path, size_t maxBytes, const std::string& bound, std::vector<uint8_t>* data,
                   std::string* reason)
{
  // The refusal text is built before reading, since both the size check and the read loop use it.
  const std::string tooLong = "it holds more than " + std::to_string(maxBytes) + " bytes, " + bound;
  data->clear();
  const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) {
    *reason = ErrorText(errno);
    return false;
  }
  struct stat info;
  bool ok = fstat(descriptor, &info) == 0;
  if (!ok)
    *reason = ErrorText(errno);
  else if (S_ISDIR(info.st_mode))
    *reason = "it is a folder";
  else if (!S_ISREG(info.st_mode) && !S_ISFIFO(info.st_mode))
    *reason = "it is not a regular file";
  else if (S_ISREG(info.st_mode) && uint64_t(info.st_size) > maxBytes)
    *reason = tooLong;
  // ok stays true only when reason is still empty here, so the caller must pass reason empty.
  ok = ok && reason->empty();
  // Only a regular file has a known size to reserve; a pipe grows as it is read.
  if (ok && S_ISREG(info.st_mode)) data->reserve(size_t(info.st_size));

  // Reads up to one byte past the bound, so that a file that grew or a pipe is refused as well.
  uint8_t block[65536];
  // The loop ends at end of file, on a read error, or once the data would pass maxBytes. With
  // maxBytes 100, a pipe giving 101 bytes is refused when the read that brings byte 101 arrives.
  while (ok) {
    const ssize_t got = read(descriptor, block, sizeof(block));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      *reason = ErrorText(errno);
      ok = false;
    } else if (got == 0) {
      break;
    } else if (data->size() + size_t(got) > maxBytes) {
      *reason = tooLong;
      ok = false;
    } else {
      data->insert(data->end(), block, block + got);
    }
  }
  close(descriptor);
  // A refused file leaves data empty, never partly filled.
  if (!ok) data->clear();
  return ok;
}

ReplacingFile::~ReplacingFile()
{
  Discard();
}

bool ReplacingFile::Open(const std::string& target, std::string* reason)
{
  Discard();
  // The counter is shared by every ReplacingFile in the process, and the pid is added, so names
  // seldom clash; O_EXCL turns a clash into EEXIST and another try, up to 100 tries.
  static std::atomic<unsigned> counter{0};
  std::string leaf;
  SplitPath(target, &mFolderPath, &leaf);
  // The file is made, renamed and removed through its folder's descriptor, wherever the folder goes.
  mFolder = open(mFolderPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  // When the folder cannot be opened the loop never runs, so open's errno is the one reported.
  int error = errno;
  // A hidden name beside the target; long names are shortened to keep within the file-name limit.
  const std::string stem = "." + leaf.substr(0, 200) + ".";
  for (int attempt = 0; mFolder >= 0 && attempt < 100; ++attempt) {
    mTemporary = stem + std::to_string(getpid()) + "-" + std::to_string(counter.fetch_add(1)) + ".tmp";
    const SignalCleanup::BlockedSignals blocked;  // a signal comes only once the file is registered
    mDescriptor = openat(mFolder, mTemporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (mDescriptor >= 0) {
      mTarget = target;
      mCleanupSlot = SignalCleanup::AddFile(mFolder, mTemporary.c_str());
      return true;
    }
    error = errno;
    if (error != EEXIST) break;
  }
  // A target the user may write, in a folder where no new file can be made, fails here.
  *reason = "cannot make a file in its folder " + mFolderPath + ": " + ErrorText(error) +
            " (the output is written beside its target first and replaces it only once complete)";
  // After an EEXIST failure, mTemporary names another owner's file, so it is cleared before
  // Discard to keep Discard from unlinking it.
  mTemporary.clear();
  Discard();
  return false;
}

bool ReplacingFile::Write(const void* data, size_t size, std::string* reason)
{
  const char* bytes = static_cast<const char*>(data);
  for (size_t written = 0; written < size;) {
    // Short writes continue from where they stopped; a write that returns 0 is reported as ENOSPC.
    const ssize_t n = write(mDescriptor, bytes + written, size - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      *reason = ErrorText(n < 0 ? errno : ENOSPC);
      return false;
    }
    written += size_t(n);
  }
  return true;
}

bool ReplacingFile::Commit(std::string* reason)
{
  if (mDescriptor < 0) {
    *reason = "no file is open";
    return false;
  }
  int error = 0;
  struct stat old;
  // Only an existing target gives its mode bits. 07777 keeps the setuid, setgid and sticky bits
  // along with the permissions. A new target keeps 0666, less the umask, from openat.
  if (stat(mTarget.c_str(), &old) == 0 && fchmod(mDescriptor, old.st_mode & 07777) != 0) error = errno;
  // The data are synced before the rename, so the target is never replaced by a file whose data
  // are not yet on the disk.
  if (!error && fsync(mDescriptor) != 0) error = errno;
  if (close(mDescriptor) != 0 && !error) error = errno;
  // The descriptor is marked closed even when close failed, so Discard does not close it again.
  mDescriptor = -1;
  // The rename is tried only when every step before it succeeded. It goes from the held folder
  // descriptor to the target path as given.
  const bool renameFailed = !error && renameat(mFolder, mTemporary.c_str(), AT_FDCWD, mTarget.c_str()) != 0;
  if (renameFailed) error = errno;
  if (error) {
    *reason = renameFailed ? RenameFailure(error, mFolder, mTemporary, mFolderPath + "/" + mTemporary, mTarget)
                           : ErrorText(error);
    Discard();
    return false;
  }
  // With the name cleared, Discard still closes the folder and drops the cleanup entry but does
  // not remove the committed file.
  mTemporary.clear();  // in its place now
  Discard();
  return true;
}

void ReplacingFile::Discard()
{
  if (mDescriptor >= 0) close(mDescriptor);
  mDescriptor = -1;
  if (!mTemporary.empty()) unlinkat(mFolder, mTemporary.c_str(), 0);
  SignalCleanup::RemoveFile(mCleanupSlot);
  mCleanupSlot = -1;
  mTemporary.clear();
  if (mFolder >= 0) close(mFolder);
  mFolder = -1;
}
