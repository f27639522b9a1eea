#include "host/audio/AudioInputBytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// Offsets past this are near the end the audio library is told of a stream whose length is not
// known: none of its bytes lie there.
constexpr int64_t kFarOffset = INT64_MAX / 2;
// A seek forward in a stream drops what lies between, this many bytes at a time.
constexpr int64_t kDropBytes = 65536;

AudioInputBytes* Self(void* data)
{
  return static_cast<AudioInputBytes*>(data);
}

}  // namespace

AudioInputBytes::StreamBounds& AudioInputBytes::Bounds()
{
  static StreamBounds bounds;
  return bounds;
}

AudioInputBytes::~AudioInputBytes()
{
  Close();
}

bool AudioInputBytes::Open(const std::string& path, std::string* reason)
{
  Close();
  mDescriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat status
  {};
  if (mDescriptor < 0 || fstat(mDescriptor, &status) != 0) {
    *reason = std::strerror(errno);
    Close();
    return false;
  }
  mSeekable = S_ISREG(status.st_mode);
  mFileLength = mSeekable ? int64_t(status.st_size) : 0;
  return true;
}

void AudioInputBytes::Close()
{
  if (mDescriptor >= 0) close(mDescriptor);
  mDescriptor = -1;
  mSeekable = false;
  mFileLength = 0;
  mPosition = 0;
  mKeptBound = Bounds().kept;
  mKept.clear();
  mKept.shrink_to_fit();
  mAfter.clear();
  mAfter.shrink_to_fit();
  mTail.clear();
  mTail.shrink_to_fit();
  mTailBytes = 0;
  mStreamRead = 0;
  mStreamEnded = false;
  mStreamLength = mAfterStart = INT64_MAX;
  mBase = 0;
  mEnd = INT64_MAX;
  mUnservable = false;
  mLookedAtEnd = false;
  mError = 0;
}

int64_t AudioInputBytes::ReadStream(char* bytes, int64_t count)
{
  if (mStreamEnded) return 0;
  ssize_t got;
  do got = read(mDescriptor, bytes, size_t(count));
  while (got < 0 && errno == EINTR);
  if (got <= 0) {
    mStreamEnded = true;
    if (got < 0) mError = errno;
    return got < 0 ? -1 : 0;
  }
  const int64_t keep = std::max<int64_t>(0, std::min<int64_t>(got, mKeptBound - mStreamRead));
  if (keep > 0) mKept.insert(mKept.end(), bytes, bytes + keep);
  mStreamRead += keep;
  KeepLast(bytes + keep, got - keep);
  return got;
}

void AudioInputBytes::KeepLast(const char* bytes, int64_t count)
{
  if (count <= 0) return;
  // The bytes right after the length told (the chunks after the audio), up to the bound.
  if (mAfterStart <= INT64_MAX - mKeptBound) {
    const int64_t from = std::max(mStreamRead, mAfterStart + int64_t(mAfter.size()));
    const int64_t to = std::min(mStreamRead + count, mAfterStart + mKeptBound);
    if (from < to && from == mAfterStart + int64_t(mAfter.size()))
      mAfter.insert(mAfter.end(), bytes + (from - mStreamRead), bytes + (to - mStreamRead));
  }
  if (mTail.empty()) mTail.resize(size_t(mKeptBound));
  const int64_t ring = int64_t(mTail.size());
  // Only the last ring's worth of them can stay.
  const int64_t skip = std::max<int64_t>(0, count - ring);
  for (int64_t done = skip; done < count;) {
    const int64_t at = (mStreamRead + done) % ring;
    const int64_t part = std::min(count - done, ring - at);
    std::memcpy(mTail.data() + at, bytes + done, size_t(part));
    done += part;
  }
  mStreamRead += count;
  mTailBytes = std::min(ring, mTailBytes + count);
}

int64_t AudioInputBytes::Kept(int64_t offset, char* bytes, int64_t count, bool last) const
{
  const int64_t kept = int64_t(mKept.size()), after = int64_t(mAfter.size()), ring = int64_t(mTail.size());
  const int64_t afterAt = offset - mAfterStart;
  int64_t part = 0;
  if (offset < 0 || offset >= mStreamRead) return 0;
  if (offset < kept) {
    part = std::min(count, kept - offset);
    std::memcpy(bytes, mKept.data() + offset, size_t(part));
  } else if (last && afterAt >= 0 && afterAt < after) {
    part = std::min(count, after - afterAt);
    std::memcpy(bytes, mAfter.data() + afterAt, size_t(part));
  } else if (last && offset >= mStreamRead - mTailBytes) {
    part = std::min({count, ring - offset % ring, mStreamRead - offset});
    std::memcpy(bytes, mTail.data() + offset % ring, size_t(part));
  }
  return part;
}

int64_t AudioInputBytes::ReadImage(int64_t offset, char* bytes, int64_t count, bool* unkept) const
{
  if (offset < 0 || offset >= mStreamRead) return 0;
  count = std::min(count, mStreamRead - offset);
  for (int64_t done = 0; done < count;) {
    const int64_t at = offset + done;
    int64_t part = Kept(at, bytes + done, count - done, true);
    if (part == 0) {
      // Zeros up to the next bytes kept: those after the audio, or the last.
      part = std::min(count - done, mStreamRead - mTailBytes - at);
      if (at < mAfterStart) part = std::min(part, mAfterStart - at);
      std::memset(bytes + done, 0, size_t(part));
      if (unkept) *unkept = true;
    }
    done += part;
  }
  return count;
}

std::vector<unsigned char> AudioInputBytes::LastBytes() const
{
  const int64_t length = mSeekable ? mFileLength : mStreamEnded ? mStreamRead : 0;
  std::vector<unsigned char> bytes(size_t(std::min(length, mKeptBound)));
  const int64_t from = length - int64_t(bytes.size());
  char* into = reinterpret_cast<char*>(bytes.data());
  const int64_t got = mSeekable ? int64_t(pread(mDescriptor, into, bytes.size(), off_t(from)))
                                : ReadImage(from, into, int64_t(bytes.size()));
  if (got != int64_t(bytes.size())) bytes.clear();
  return bytes;
}

bool AudioInputBytes::Advance(int64_t end)
{
  char drop[kDropBytes];
  while (mStreamRead < end) {
    if (ReadStream(drop, std::min<int64_t>(kDropBytes, end - mStreamRead)) <= 0) return false;
  }
  return true;
}

bool AudioInputBytes::Restart()
{
  if (mSeekable || mDescriptor < 0 || mStreamRead > int64_t(mKept.size())) return false;
  mPosition = mBase = 0;
  mEnd = INT64_MAX;
  mStreamLength = mAfterStart = INT64_MAX;
  mAfter.clear();
  mUnservable = false;
  mLookedAtEnd = false;
  return true;
}

bool AudioInputBytes::ReadAt(int64_t offset, void* bytes, size_t count)
{
  if (offset < 0) return false;
  if (mSeekable) return pread(mDescriptor, bytes, count, off_t(offset)) == ssize_t(count);
  const int64_t end = offset + int64_t(count);
  if (end > mKeptBound || !Advance(end) || end > int64_t(mKept.size())) return false;
  std::memcpy(bytes, mKept.data() + offset, count);
  return true;
}

void AudioInputBytes::ReadOnFrom(int64_t offset, int64_t end)
{
  mBase = mPosition = offset;
  mEnd = end;
  // The bytes the library read past its last frame are among the stream's last; those read ahead
  // from then on are kept after them.
  if (!mSeekable && offset > 0 && mAfter.empty()) mAfterStart = std::max(offset, mStreamRead);
}

sf_count_t AudioInputBytes::Length() const
{
  return std::min(WholeLength(), mEnd - mBase);
}

sf_count_t AudioInputBytes::WholeLength() const
{
  if (mSeekable) return mFileLength - mBase;
  // Read on from where the library ended, a stream runs to an end not known until it comes.
  if (mBase > 0) return KeptWhole() ? mStreamRead - mBase : kFarOffset;
  return mStreamLength;
}

sf_count_t AudioInputBytes::Seek(sf_count_t offset, int whence)
{
  const int64_t base = whence == SEEK_CUR ? mPosition : whence == SEEK_END ? mBase + int64_t(Length()) : mBase;
  if ((offset > 0 && base > INT64_MAX - offset) || base + offset < 0) {
    // A stream asked to go past any offset (a size that wrapped round) has nothing more to give
    // there: the library's walk of its chunks ends, as it does at a file's end. A stream kept
    // whole stays where it is, as a file does.
    if (!mSeekable && !KeptWhole() && offset < 0 && whence == SEEK_CUR) mPosition = INT64_MAX;
    return -1;
  }
  const int64_t target = base + offset;
  // A stream goes back only within what it keeps; a seek forward is made by the next read.
  char byte;
  if (!mSeekable && target < mStreamRead && Kept(target, &byte, 1, mBase > 0) == 0) {
    mUnservable = true;
    return -1;
  }
  mPosition = target;
  return mPosition - mBase;
}

sf_count_t AudioInputBytes::Read(void* bytes, sf_count_t count)
{
  if (mEnd < INT64_MAX) count = std::min(count, mEnd - mPosition);
  if (count <= 0) return 0;
  char* out = static_cast<char*>(bytes);
  if (mSeekable) {
    ssize_t got;
    do got = pread(mDescriptor, out, size_t(count), off_t(mPosition));
    while (got < 0 && errno == EINTR);
    if (got < 0) mError = errno;
    if (got <= 0) return 0;
    mPosition += got;
    return got;
  }
  int64_t done = 0;
  // What the stream keeps (its first bytes; reading on, those past the audio and its last too), then
  // the stream itself from where it stands.
  for (int64_t part; done < count && (part = Kept(mPosition, out + done, count - done, mBase > 0)) > 0;) {
    done += part;
    mPosition += part;
  }
  if (done == count) return done;
  if (mPosition < mStreamRead) {
    // Dropped already: what the library reads would be other bytes.
    mUnservable = true;
    return done;
  }
  // The end of a stream of unknown length (where the library looks for a tag or a last page) is
  // reached only by dropping all the audio before it: it reads as holding nothing.
  if (mStreamLength == INT64_MAX && mPosition > kFarOffset) {
    mLookedAtEnd = true;
    return done;
  }
  // Past a stream's end there is nothing, as past a file's. Told no length, the library is moved
  // to the end it was told once it reads nothing there: it stands at the end, as in a file, and a
  // walk of chunks that goes on to the end stops.
  if (mStreamEnded) {
    if (done == 0 && mStreamLength == INT64_MAX) mPosition = INT64_MAX;
    return done;
  }
  // What lies past the bytes a stream keeps, or after its audio (a table of packets at its end), is
  // reached only by dropping bytes the library would want again.
  if (mPosition > mStreamRead && (mPosition >= mStreamLength || mPosition > mKeptBound)) {
    mUnservable = true;
    return done;
  }
  if (!Advance(mPosition)) return done;
  while (done < count) {
    const int64_t got = ReadStream(out + done, count - done);
    if (got <= 0) break;
    done += got;
    mPosition += got;
  }
  return done;
}

SF_VIRTUAL_IO* AudioInputBytes::Calls()
{
  static SF_VIRTUAL_IO calls = {
      [](void* data) { return Self(data)->Length(); },
      [](sf_count_t offset, int whence, void* data) { return Self(data)->Seek(offset, whence); },
      [](void* bytes, sf_count_t count, void* data) { return Self(data)->Read(bytes, count); },
      [](const void*, sf_count_t, void*) { return sf_count_t(0); },
      [](void* data) { return sf_count_t(Self(data)->mPosition - Self(data)->mBase); },
  };
  return &calls;
}
