#pragma once
// The plug-in module of this build, loaded once, and an instance of it set to one mode and channel
// count, as the render benchmarks use them.

#include <cstdio>
#include <memory>
#include <string>

#include "host/plugin/HostInstance.h"
#include "host/plugin/HostModule.h"

inline const char* const kModes[] = {"RMS", "EBU", "DIAL"};

inline HostModule& Module()
{
  static HostModule module;
  static bool loaded = [] {
    std::string error;
    const bool ok = module.Load(BRELVO_MODULE_PATH, &error);
    if (!ok) std::fprintf(stderr, "cannot load the module: %s\n", error.c_str());
    return ok;
  }();
  (void)loaded;
  return module;
}

// An instance at rate for channels (2 or 6) in mode (0 "RMS", 1 "EBU", 2 "DIAL") with the matching
// channel configuration; null with the reason in *error.
inline std::unique_ptr<HostInstance> ModeInstance(int mode, int channels, double rate, std::string* error)
{
  const HostEffect* effect = Module().Effect();
  *error = "no effect";
  if (!effect) return nullptr;
  const HostComponent* component = nullptr;
  for (const HostComponent* candidate : effect->mComponents)
    if (AAX_StemChannelCount(candidate->InputStemFormat()) == channels) component = candidate;
  std::unique_ptr<HostInstance> instance = component ? HostInstance::Create(*effect, *component, rate, error) : nullptr;
  if (!instance) return nullptr;
  const std::string configuration = channels == 6 ? (mode == 0 ? "6 Ch." : "5.1") : (mode == 0 ? "Stereo" : "2.0");
  const std::string configName = mode == 0   ? "RMS Channel Config"
                                 : mode == 1 ? "EBU Channel Config"
                                             : "Dial Channel Config";
  instance->SetParameterFromAssignment(std::string("Type=") + kModes[mode], error);
  instance->SetParameterFromAssignment(configName + "=" + configuration, error);
  return instance;
}
