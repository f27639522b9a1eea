// What the harness leaves behind when a signal ends it (Ctrl-C, SIGTERM, a closed terminal, the
// file-size limit): temporary files beside their targets and the virtual display it started. The
// handler only unlinks paths and signals processes registered beforehand (both async-signal-safe),
// then ends the program by the same signal with its default action, so the exit status stays
// honest.
#pragma once

#include <sys/types.h>

namespace SignalCleanup {

// Installs the handler for SIGINT, SIGTERM, SIGHUP and SIGXFSZ; a signal the program was started
// with ignored (nohup, a test that lets writes past the size limit fail) stays ignored.
void Install();

// Registers a temporary file to remove; returns its slot, or -1 when every slot is taken (the
// file is then only removed by its owner).
int AddFile(const char* path);
// Forgets a file (renamed into place or removed by its owner); -1 is ignored.
void RemoveFile(int slot);

// Registers a child process to end with SIGTERM; returns its slot or -1.
int AddChild(pid_t pid);
void RemoveChild(int slot);

}  // namespace SignalCleanup
