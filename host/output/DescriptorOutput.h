// What the harness prints, written to a file descriptor (its standard output) through a buffer of
// its own that keeps the reason the first write failed for (a full disk, an I/O error), which the
// standard streams lose: output that could not be written is then reported. A closed pipe ends the
// program by SIGPIPE first, as it ends any program.
#pragma once

#include <streambuf>

class DescriptorOutput : public std::streambuf
{
public:
  explicit DescriptorOutput(int descriptor);
  DescriptorOutput(const DescriptorOutput&) = delete;
  DescriptorOutput& operator=(const DescriptorOutput&) = delete;

  // Writes what is buffered; the error (an errno value) of the first write that failed, 0 when
  // everything was written. After a failure nothing more is written.
  int Finish();

protected:
  int_type overflow(int_type character) override;
  int sync() override;

private:
  bool WriteBuffered();

  int mDescriptor;
  int mError = 0;
  char mBuffer[4096];
};
