// A file of the audio library, closed when its owner goes.
#pragma once

#include <sndfile.h>

#include <memory>

struct SndFileCloser
{
  void operator()(SNDFILE* file) const { sf_close(file); }
};
using SndFile = std::unique_ptr<SNDFILE, SndFileCloser>;
