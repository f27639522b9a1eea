// What the harness leaves behind when a signal ends it (Ctrl-C or Ctrl-\ at the terminal, SIGTERM,
// a closed terminal or pipe, the file-size or CPU time limit, a timer): temporary files beside
// their targets and the virtual display it started. The handler only unlinks paths and signals
// processes registered beforehand (both async-signal-safe), then ends the program by the same
// signal with its default action, so the exit status stays honest (and SIGQUIT dumps core where
// cores are on).
#pragma once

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

// Registers a temporary file to remove; returns its slot, or -1 when every slot is taken (the
// file is then only removed by its owner).
int AddFile(const char* path);
// Forgets a file (renamed into place or removed by its owner); -1 is ignored.
void RemoveFile(int slot);

// Registers a child process to end with SIGTERM; returns its slot or -1.
int AddChild(pid_t pid);
void RemoveChild(int slot);

}  // namespace SignalCleanup
