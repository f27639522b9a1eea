// The bytes of an audio input, as the audio library reads them through its virtual I/O. A regular
// file seeks as any file does. A stream that cannot seek (a pipe) keeps its first bytes, up to a
// bound, so that a header parser can go back within them, and its last bytes as many again, so
// that the file of its bytes can be read where it differs from a stream (its length, what follows
// the audio); a seek forward reads and drops what lies between; a seek back past what is kept
// cannot be served, and is remembered.
#pragma once

#include <sndfile.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class AudioInputBytes
{
public:
  // A stream is read whole before the audio library opens it when it ends within its first look;
  // it keeps its first and last bytes up to the kept bound. Tests make both small.
  struct StreamBounds
  {
    int64_t firstLook = int64_t(256) << 10;
    int64_t kept = int64_t(4) << 20;
  };
  static StreamBounds& Bounds();

  AudioInputBytes() = default;
  ~AudioInputBytes();
  AudioInputBytes(const AudioInputBytes&) = delete;
  AudioInputBytes& operator=(const AudioInputBytes&) = delete;

  // Opens path for reading. False with the reason.
  bool Open(const std::string& path, std::string* reason);
  // Closes the input (when open).
  void Close();

  bool Seekable() const { return mSeekable; }
  // A file: the audio library's position, for it to read the file afresh.
  void MoveTo(int64_t position) { mPosition = position; }
  // The audio library's position: where the audio starts, once it has opened the input.
  int64_t Position() const { return mPosition; }
  int64_t FileLength() const { return mFileLength; }
  // True once a stream was asked for bytes it could not give again (before what it keeps, or past
  // its bound): the audio library would read another part of it than it asked for.
  bool Unservable() const { return mUnservable; }
  // True once the library looked for the end of a stream whose length is not known (for a tag or a
  // last page there), which it found empty.
  bool LookedAtEnd() const { return mLookedAtEnd; }
  // A stream: reads its first bytes, up to the first look (and the bound) and one more, so that
  // one that ends at the first look is seen to end there.
  void Prefetch() { Advance(std::min(Bounds().firstLook, mKeptBound) + 1); }
  // A stream: back to its start, as before the audio library first opened it, to open it afresh;
  // false where the bytes it read are not all kept.
  bool Restart();
  // A stream: reads it to its end, keeping its last bytes.
  void Drain() { Advance(INT64_MAX); }
  // A stream: reads it up to end bytes (or its end), keeping those past the audio up to the bound.
  void ReadAhead(int64_t end) { Advance(end); }
  // A stream: whether it ended, the bytes it gave, and whether all of them are kept.
  bool StreamEnded() const { return mStreamEnded; }
  int64_t StreamBytes() const { return mStreamRead; }
  bool KeptWhole() const { return mStreamEnded && int64_t(mKept.size()) + mTailBytes >= mStreamRead; }
  // A stream that ended: count bytes at offset of the file of its bytes, those not kept read as
  // zeros; the bytes given (none at or past its end).
  // unkept: set where some of them were not kept.
  int64_t ReadImage(int64_t offset, char* bytes, int64_t count, bool* unkept = nullptr) const;
  // A file, or a stream that ended: its last bytes, up to the kept bound (those of a stream it did
  // not keep read as zeros); none where they cannot be read.
  std::vector<unsigned char> LastBytes() const;
  // The error (errno) of the last read that failed; 0 when none did.
  int Error() const { return mError; }
  // The length the audio library is told: a file's size; for a stream, where the header says its
  // audio ends (or the largest length when it cannot say).
  // The bytes that follow that length are kept too, up to the bound: the chunks after the audio.
  void SetStreamLength(int64_t length) { mStreamLength = mAfterStart = length; }
  int64_t StreamLength() const { return mStreamLength; }
  // Where the audio library ended before its input did, a second handle reads on: the library sees
  // the input from offset, to its end; a stream keeps the bytes it reads ahead from there, up to the
  // bound, to give them again. ReadOnFrom(0): the whole input again. end: where the library's input
  // ends before the input's end (raw audio followed by chunks).
  void ReadOnFrom(int64_t offset, int64_t end = INT64_MAX);

  // Reads count bytes at offset, without moving the audio library's position. False where the input
  // holds fewer or a stream cannot give them (beyond what it keeps).
  bool ReadAt(int64_t offset, void* bytes, size_t count);

  // The audio library's calls, with this object as user data.
  static SF_VIRTUAL_IO* Calls();

private:
  sf_count_t Length() const;
  // The length from mBase to the input's end, or to what the library is told of a stream's.
  sf_count_t WholeLength() const;
  sf_count_t Seek(sf_count_t offset, int whence);
  sf_count_t Read(void* bytes, sf_count_t count);
  // Stream: reads from the stream until it has given up to end bytes, keeping those within the bound.
  // False at the stream's end or on an error.
  bool Advance(int64_t end);
  // Stream: reads up to count bytes at mStreamRead into bytes (kept when within the bound).
  int64_t ReadStream(char* bytes, int64_t count);
  // Stream: copies up to count bytes at offset from those it keeps (its first; last: those past the
  // audio and its last too) into bytes; the bytes copied, 0 where it keeps none there.
  int64_t Kept(int64_t offset, char* bytes, int64_t count, bool last) const;
  // Stream: keeps count bytes read at mStreamRead among its last.
  void KeepLast(const char* bytes, int64_t count);

  int mDescriptor = -1;
  bool mSeekable = false;
  int64_t mFileLength = 0;
  int64_t mPosition = 0;  // the audio library's position
  // Stream only.
  // A stream keeps at most this many of its first bytes, and as many of its last: headers with
  // their metadata fit in them, and memory stays bounded whatever a header claims.
  int64_t mKeptBound = Bounds().kept;
  std::vector<char> mKept;    // the stream's first bytes, up to the bound
  std::vector<char> mAfter;   // its first bytes past the length told (mAfterStart), up to the bound
  std::vector<char> mTail;    // its last bytes past the first, in a ring of the bound's size
  int64_t mTailBytes = 0;     // of which hold bytes
  int64_t mStreamRead = 0;    // the bytes read from the stream so far
  bool mStreamEnded = false;  // the stream gave all it holds
  int64_t mStreamLength = INT64_MAX;
  int64_t mAfterStart = INT64_MAX;  // where mAfter starts: the length told, or where reading on starts
  int64_t mBase = 0;                // the offset the audio library sees as the input's start
  int64_t mEnd = INT64_MAX;         // and where it sees it end, at the latest
  bool mUnservable = false;
  bool mLookedAtEnd = false;
  int mError = 0;
};
