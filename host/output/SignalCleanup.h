// What the harness leaves behind when a signal ends it (Ctrl-C or Ctrl-\ at the terminal, SIGTERM,
// a closed terminal or pipe, the file-size or CPU time limit, a timer): temporary files beside
// their targets and the virtual display it started. The handler only unlinks names in folders
// registered beforehand and signals processes registered beforehand (all async-signal-safe), then
// ends the program by the same signal with its default action, so the exit status stays honest (and
// SIGQUIT dumps core where cores are on).
#pragma once

#include <signal.h>
#include <sys/types.h>

namespace SignalCleanup {

// Installs the handler for every signal whose default action ends the process, but for the faults
// the program raises itself (SignalCleanup.cpp lists them). A signal the program was started with
// ignored (nohup, a test that lets writes past the size limit fail) stays ignored, and one that
// already has a handler (a profiler's SIGPROF, a sanitizer's) keeps it.
void Install();
// Puts the handler back on the signals Install gave it that a library has set to be ignored since
// (GTK and GIO's sockets ignore SIGPIPE), so that they end the program as before.
void Reinstall();

// Registers a temporary file to remove, by its folder's open descriptor and its name there, so that
// it is removed wherever the folder was moved meanwhile; returns its slot, or -1 when every slot is
// taken or the name is too long (the file is then only removed by its owner). The descriptor must
// stay open until the file is forgotten. Create the file and register it while a BlockedSignals
// lives, so that no signal comes between the two.
int AddFile(int folder, const char* name);
// Forgets a file (renamed into place or removed by its owner); -1 is ignored.
void RemoveFile(int slot);
// Removes every registered file now, as the handler does first (async-signal-safe).
void RemoveFiles();

// Registers a child process to end with SIGTERM; returns its slot or -1.
int AddChild(pid_t pid);
void RemoveChild(int slot);

// Holds off the ending signals on this thread while it lives; one that comes meanwhile is handled
// once it ends (on this thread, or at once on another that does not block it).
class BlockedSignals
{
public:
  BlockedSignals();
  ~BlockedSignals();
  BlockedSignals(const BlockedSignals&) = delete;
  BlockedSignals& operator=(const BlockedSignals&) = delete;

private:
  sigset_t mPrevious;
};

}  // namespace SignalCleanup
