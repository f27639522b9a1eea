#include "host/SignalCleanup.h"

#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <iterator>

namespace {

// The signals whose default action ends the process (the real-time ones besides), but for those a
// fault of the program raises itself: SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS and abort()'s
// SIGABRT. After such a fault the handler could not trust the memory it reads the paths from, and
// the sanitizers report those signals with handlers of their own; the virtual display still ends
// with the harness (it is tied to the thread that started it).
constexpr int kEndingSignals[] = {SIGHUP,    SIGINT, SIGQUIT, SIGPIPE, SIGALRM,   SIGTERM, SIGUSR1, SIGUSR2,
                                  SIGSTKFLT, SIGIO,  SIGPROF, SIGPWR,  SIGVTALRM, SIGXCPU, SIGXFSZ};

sigset_t EndingSignals()
{
  sigset_t signals;
  sigemptyset(&signals);
  for (int signal : kEndingSignals) sigaddset(&signals, signal);
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) sigaddset(&signals, signal);
  return signals;
}

// A registered path. The handler may read it on any thread while the main thread registers another
// in the same slot: the path is written only after the generation changed, and the handler copies
// it, then removes the copy only when the slot is live and of the same generation as before.
struct FileSlot
{
  std::atomic<bool> mClaimed{false};
  std::atomic<bool> mLive{false};
  std::atomic<unsigned> mGeneration{0};
  char mPath[PATH_MAX] = {};
};

FileSlot gFiles[16];
std::atomic<pid_t> gChildren[4];
sigset_t gInstalled;  // the signals Install gave the handler; written before any thread starts

void RemoveRegisteredFiles()
{
  char path[PATH_MAX];
  for (FileSlot& slot : gFiles) {
    if (!slot.mLive.load()) continue;
    const unsigned generation = slot.mGeneration.load();
    std::memcpy(path, slot.mPath, sizeof(path));
    path[sizeof(path) - 1] = '\0';
    if (slot.mLive.load() && slot.mGeneration.load() == generation) unlink(path);
  }
}

extern "C" void OnEndingSignal(int signal)
{
  const int savedErrno = errno;
  RemoveRegisteredFiles();
  for (std::atomic<pid_t>& child : gChildren) {
    const pid_t pid = child.load();
    if (pid > 0) kill(pid, SIGTERM);
  }
  // The same signal with its default action ends the program once this handler returns (the
  // signal is blocked until then).
  struct sigaction fallback = {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signal, &fallback, nullptr);
  raise(signal);
  errno = savedErrno;
}

struct sigaction HandlerAction()
{
  struct sigaction action = {};
  action.sa_handler = OnEndingSignal;
  action.sa_mask = EndingSignals();  // one handler runs at a time
  action.sa_flags = SA_RESTART;
  return action;
}

}  // namespace

namespace SignalCleanup {

void Install()
{
  const struct sigaction action = HandlerAction();
  sigemptyset(&gInstalled);
  for (int signal = 1; signal < NSIG; ++signal) {
    struct sigaction old = {};
    if (sigismember(&action.sa_mask, signal) != 1 || sigaction(signal, nullptr, &old) != 0) continue;
    if (!(old.sa_flags & SA_SIGINFO) && old.sa_handler == SIG_DFL && sigaction(signal, &action, nullptr) == 0)
      sigaddset(&gInstalled, signal);
  }
}

void Reinstall()
{
  const struct sigaction action = HandlerAction();
  for (int signal = 1; signal < NSIG; ++signal) {
    struct sigaction now = {};
    if (sigismember(&gInstalled, signal) != 1 || sigaction(signal, nullptr, &now) != 0) continue;
    if (!(now.sa_flags & SA_SIGINFO) && now.sa_handler == SIG_IGN) sigaction(signal, &action, nullptr);
  }
}

int AddFile(const char* path)
{
  const size_t length = std::strlen(path);
  if (length >= PATH_MAX) return -1;
  for (int i = 0; i < int(std::size(gFiles)); ++i) {
    FileSlot& slot = gFiles[i];
    bool free = false;
    if (!slot.mClaimed.compare_exchange_strong(free, true)) continue;
    slot.mGeneration.fetch_add(1);
    std::memcpy(slot.mPath, path, length + 1);
    slot.mLive.store(true);
    return i;
  }
  return -1;
}

void RemoveFile(int slot)
{
  if (slot < 0 || slot >= int(std::size(gFiles))) return;
  gFiles[slot].mLive.store(false);
  gFiles[slot].mClaimed.store(false);
}

int AddChild(pid_t pid)
{
  for (int i = 0; i < int(std::size(gChildren)); ++i) {
    pid_t free = 0;
    if (gChildren[i].compare_exchange_strong(free, pid)) return i;
  }
  return -1;
}

void RemoveChild(int slot)
{
  if (slot >= 0 && slot < int(std::size(gChildren))) gChildren[slot].store(0);
}

}  // namespace SignalCleanup
