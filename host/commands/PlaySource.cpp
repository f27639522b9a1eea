/*
 * Answers what the audio to play is, for either the file named on the command line or the built-in
 * programme, by switching on mFromFile, which only LoadPlaySource sets. CheckAtMostOneFile is the
 * option check that refuses a second file before LoadPlaySource reads the first.
 */
#include "host/commands/PlaySource.h"

#include <iomanip>
#include <sstream>

#include "host/audio/MeasureProgramme.h"
#include "host/commands/CommandFiles.h"
#include "host/commands/CommandSetup.h"
#include "host/output/HostText.h"

int PlaySource::Channels() const
{
  return mFromFile ? mFile.Channels() : MeasureProgramme::kChannels;
}

double PlaySource::SampleRate() const
{
  return mFromFile ? mFile.SampleRate() : MeasureProgramme::kSampleRate;
}

std::string PlaySource::Name() const
{
  return mFromFile ? PrintableText(mPath) : std::string("the built-in programme");
}

std::string PlaySource::Description(int64_t frames) const
{
  if (!mFromFile) return std::string("the built-in programme: ") + MeasureProgramme::Description();
  std::ostringstream text;
  text << PrintableText(mPath) << " (";
  // A negative frame count means the length is not known; 96000 frames at 48000 Hz prints as "2.00
  // s, ".
  if (frames >= 0)
    text << std::fixed << std::setprecision(2) << double(frames) / mFile.SampleRate() << " s, ";
  else
    text << "length not given, ";
  text << mFile.Channels() << " channels at " << mFile.SampleRate() << " Hz)";
  return text.str();
}

bool LoadPlaySource(const CommandOptions& options, PlaySource* source, std::ostream& err, bool live)
{
  // With no file named, the source stays on the built-in programme, and that counts as success.
  if (options.positional.empty()) return true;
  source->mFromFile = true;
  source->mPath = options.positional[0];
  if (RefuseFolderInput(source->mPath, err)) return false;
  if (!OpenAudioInput(source->mPath, &source->mFile, err, live)) return false;
  // Only a frame count of exactly zero is refused here.
  if (source->mFile.Frames() != 0) return true;
  ReportNoAudio(source->mPath, err);
  return false;
}

bool CheckAtMostOneFile(const CommandOptions& options, std::string* error)
{
  if (options.positional.size() <= 1) return true;
  *error = options.command + " takes at most one audio file; " + Quoted(options.positional[1]) + " is one too many";
  return false;
}
