// The audio that measure and gui play: the file named on the command line, read as it plays, or
// the built-in programme.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "host/audio/HostAudioFile.h"
#include "host/commands/CommandOptions.h"

struct PlaySource
{
  bool mFromFile = false;
  std::string mPath;
  AudioInputFile mFile;

  int Channels() const;
  double SampleRate() const;
  // The file to read, or null for the built-in programme.
  AudioInputFile* File() { return mFromFile ? &mFile : nullptr; }
  // The source as messages name it: the file's path, or "the built-in programme".
  std::string Name() const;
  // The source with its length (frames of a file, or -1 when not known), channels and rate, as the
  // commands report what they play.
  std::string Description(int64_t frames) const;
};

// Opens the file of the command line, if one is named: it must hold audio at a rate the plug-in
// supports. False with a message. live: a stream is opened once its header is read.
bool LoadPlaySource(const CommandOptions& options, PlaySource* source, std::ostream& err, bool live = false);

// The files measure and gui take: at most one, the audio to play; false with a message for more.
bool CheckAtMostOneFile(const CommandOptions& options, std::string* error);
