// Loads a plug-in module with dlopen and reads its effect description through the entry points.
#pragma once

#include <memory>
#include <string>

#include "host/plugin/HostDescription.h"
#include "platform/aax/ACF.h"

class HostModule
{
public:
  HostModule() = default;
  ~HostModule() { Unload(); }
  HostModule(const HostModule&) = delete;
  HostModule& operator=(const HostModule&) = delete;

  // Opens the module file (a name without a slash is one in the current folder), starts it and
  // registers its description. False with a message on failure.
  bool Load(const std::string& name, std::string* error);
  // Shuts the module down and closes it, unless it still has live objects.
  void Unload();

  // What the module described; null before a successful Load.
  const HostCollection* Description() const { return mCollection.get(); }
  // The first described effect; null before a successful Load.
  const HostEffect* Effect() const
  {
    return mCollection && !mCollection->mEffects.empty() ? mCollection->mEffects.front() : nullptr;
  }
  uint64_t InterfaceVersion() const { return mInterfaceVersion; }
  const std::string& Path() const { return mPath; }

private:
  void* mHandle = nullptr;
  std::string mPath;
  uint64_t mInterfaceVersion = 0;
  std::unique_ptr<HostCollection> mCollection;
  ACFCanUnloadNowProc mCanUnloadNow = nullptr;
  ACFShutdownProc mShutdown = nullptr;
};
