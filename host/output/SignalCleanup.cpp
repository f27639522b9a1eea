#include "host/output/SignalCleanup.h"

#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <iterator>

namespace {

// The signals whose default action ends the process (the real-time ones besides), but for those a
// fault of the program raises itself: SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS and abort()'s
// SIGABRT. After such a fault the handler could not trust the memory it reads the names from, and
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

constexpr size_t kNameSize = NAME_MAX + 1;

// A registered file: its folder's descriptor and its name there. The handler may read the slot on
// any thread while its owner writes it: the owner makes the sequence odd while it writes, with the
// ending signals held off on its own thread, and the handler takes a copy only when the sequence was
// even and the same before and after it (so a handler on another thread waits for the owner).
struct FileSlot
{
  std::atomic<bool> mClaimed{false};
  std::atomic<unsigned> mSequence{0};
  std::atomic<int> mFolder{-1};  // -1: no file
  std::atomic<char> mName[kNameSize];
};

FileSlot gFiles[16];
std::atomic<pid_t> gChildren[4];
sigset_t gInstalled;  // the signals Install gave the handler; written before any thread starts

// Writes folder and name into the slot of this thread's file. Each part is written with release
// order, after the odd sequence, and read with acquire order, before the sequence is read again: a
// handler that read any part of this write reads the sequence as changed.
void WriteSlot(FileSlot& slot, int folder, const char* name)
{
  const SignalCleanup::BlockedSignals blocked;
  const unsigned sequence = slot.mSequence.load(std::memory_order_relaxed);
  slot.mSequence.store(sequence + 1, std::memory_order_relaxed);
  slot.mFolder.store(folder, std::memory_order_release);
  size_t i = 0;
  for (; name[i] != '\0'; ++i) slot.mName[i].store(name[i], std::memory_order_release);
  slot.mName[i].store('\0', std::memory_order_release);
  slot.mSequence.store(sequence + 2, std::memory_order_release);
}

// Copies the slot whole; false when it holds no file.
bool ReadSlot(const FileSlot& slot, int* folder, char (&name)[kNameSize])
{
  for (;;) {
    const unsigned before = slot.mSequence.load(std::memory_order_acquire);
    if (before % 2 != 0) continue;  // its owner writes it on another thread, and soon ends
    *folder = slot.mFolder.load(std::memory_order_acquire);
    for (size_t i = 0; i < kNameSize; ++i) {
      name[i] = slot.mName[i].load(std::memory_order_acquire);
      if (name[i] == '\0') break;
    }
    name[kNameSize - 1] = '\0';
    if (slot.mSequence.load(std::memory_order_relaxed) == before) return *folder >= 0;
  }
}

extern "C" void OnEndingSignal(int signal)
{
  const int savedErrno = errno;
  SignalCleanup::RemoveFiles();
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

int AddFile(int folder, const char* name)
{
  if (folder < 0 || std::strlen(name) >= kNameSize) return -1;
  for (int i = 0; i < int(std::size(gFiles)); ++i) {
    FileSlot& slot = gFiles[i];
    bool free = false;
    if (!slot.mClaimed.compare_exchange_strong(free, true)) continue;
    WriteSlot(slot, folder, name);
    return i;
  }
  return -1;
}

void RemoveFile(int slot)
{
  if (slot < 0 || slot >= int(std::size(gFiles))) return;
  WriteSlot(gFiles[slot], -1, "");
  gFiles[slot].mClaimed.store(false);
}

void RemoveFiles()
{
  int folder = -1;
  char name[kNameSize];
  for (const FileSlot& slot : gFiles)
    if (ReadSlot(slot, &folder, name)) unlinkat(folder, name, 0);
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

BlockedSignals::BlockedSignals()
{
  const sigset_t ending = EndingSignals();
  pthread_sigmask(SIG_BLOCK, &ending, &mPrevious);
}

BlockedSignals::~BlockedSignals()
{
  pthread_sigmask(SIG_SETMASK, &mPrevious, nullptr);
}

}  // namespace SignalCleanup
