/*
 * Output is kept in mBuffer and written to the descriptor only when the buffer fills (overflow),
 * on sync, or at Finish. The errno of the first failed write stays in mError, and no write is
 * tried after it.
 */
#include "host/output/DescriptorOutput.h"

#include <unistd.h>

#include <cerrno>

DescriptorOutput::DescriptorOutput(int descriptor) : mDescriptor(descriptor)
{
  setp(mBuffer, mBuffer + sizeof(mBuffer));
}

int DescriptorOutput::Finish()
{
  WriteBuffered();
  return mError;
}

DescriptorOutput::int_type DescriptorOutput::overflow(int_type character)
{
  if (!WriteBuffered()) return traits_type::eof();
  if (traits_type::eq_int_type(character, traits_type::eof())) return traits_type::not_eof(character);
  *pptr() = traits_type::to_char_type(character);
  pbump(1);
  return character;
}

int DescriptorOutput::sync()
{
  return WriteBuffered() ? 0 : -1;
}

bool DescriptorOutput::WriteBuffered()
{
  const char* data = pbase();
  size_t size = size_t(pptr() - pbase());
  // The put area is emptied before the bytes are written, so bytes whose write failed are dropped
  // rather than kept for a later try.
  setp(mBuffer, mBuffer + sizeof(mBuffer));
  while (size > 0 && mError == 0) {
    const ssize_t written = write(mDescriptor, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      // A write that returns 0 sets no errno, so it is recorded as EIO.
      mError = written < 0 ? errno : EIO;
      break;
    }
    data += written;
    size -= size_t(written);
  }
  return mError == 0;
}
