#include "host/plugin/HostModule.h"

#include <dlfcn.h>

#include <sys/stat.h>

namespace {

template <typename Proc>
bool Resolve(void* handle, const char* name, Proc* proc, std::string* error)
{
  *proc = reinterpret_cast<Proc>(dlsym(handle, name));
  if (!*proc) *error = std::string("the module does not export ") + name;
  return *proc != nullptr;
}

}  // namespace

bool HostModule::Load(const std::string& name, std::string* error)
{
  Unload();
  // A name without a slash is a file here, never one the loader finds on the library path.
  const std::string path = name.find('/') == std::string::npos ? "./" + name : name;
  struct stat info;
  if (stat(path.c_str(), &info) != 0) {
    *error = "no module at " + path;
    return false;
  }
  // The code stays mapped after dlclose: libraries the module pulls in (the graphics stack) keep
  // allocations from their load-time initialisation that an unmapping would strand.
  mHandle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (!mHandle) {
    const char* reason = dlerror();
    *error = "cannot load " + path + ": " + (reason ? reason : "unknown reason");
    return false;
  }
  mPath = path;

  ACFRegisterPluginProc registerPlugin = nullptr;
  ACFRegisterComponentProc registerComponent = nullptr;
  ACFGetClassFactoryProc getClassFactory = nullptr;
  ACFStartupProc startup = nullptr;
  ACFGetSDKVersionProc getVersion = nullptr;
  if (!Resolve(mHandle, "ACFRegisterPlugin", &registerPlugin, error) ||
      !Resolve(mHandle, "ACFRegisterComponent", &registerComponent, error) ||
      !Resolve(mHandle, "ACFGetClassFactory", &getClassFactory, error) ||
      !Resolve(mHandle, "ACFCanUnloadNow", &mCanUnloadNow, error) || !Resolve(mHandle, "ACFStartup", &startup, error) ||
      !Resolve(mHandle, "ACFShutdown", &mShutdown, error) ||
      !Resolve(mHandle, "ACFGetSDKVersion", &getVersion, error)) {
    dlclose(mHandle);
    mHandle = nullptr;
    return false;
  }

  getVersion(&mInterfaceVersion);
  mCollection = std::make_unique<HostCollection>();
  AAX_Result result = startup(mCollection.get());
  if (result == AAX_SUCCESS) {
    IACFUnknown* definition = nullptr;
    result = registerPlugin(mCollection.get(), &definition);
    if (result != AAX_SUCCESS) *error = "the module's description failed with code " + std::to_string(result);
  } else {
    *error = "the module failed to start with code " + std::to_string(result);
  }
  if (result == AAX_SUCCESS && !Effect()) {
    *error = "the module describes no effect";
    result = AAX_ERROR_NULL_OBJECT;
  }
  if (result != AAX_SUCCESS) {
    Unload();
    return false;
  }
  return true;
}

void HostModule::Unload()
{
  if (!mHandle) return;
  if (mCanUnloadNow(mCollection.get()) != AAX_SUCCESS) return;  // objects alive: keep the code mapped
  mShutdown(mCollection.get());
  // The description holds pointers into the module (callbacks); forget it before closing.
  mCollection.reset();
  dlclose(mHandle);
  mHandle = nullptr;
}
