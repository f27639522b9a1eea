/*
 * Starts an Xvfb server on a display number it picks itself and points DISPLAY at it; Stop ends
 * the server and clears DISPLAY. The number comes back through a pipe whose write end the server
 * inherits. Start first stops any server it started before.
 */
#include "host/VirtualDisplay.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

extern char** environ;

bool VirtualDisplay::Start(std::string* error)
{
  Stop();
  // The server picks a free display number and writes it to a pipe (-displayfd).
  int fds[2];
  if (pipe(fds) != 0) {
    *error = std::string("cannot make a pipe: ") + std::strerror(errno);
    return false;
  }
  // The read end is close-on-exec so the server does not inherit it. The write end must be
  // inherited, since its number is passed on the command line.
  fcntl(fds[0], F_SETFD, FD_CLOEXEC);
  const std::string fd = std::to_string(fds[1]);
  const char* argv[] = {"Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp", nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The server's output and errors are discarded.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  // Once the parent's write end is closed, a server that exits without writing gives end-of-file
  // here.
  close(fds[1]);
  if (spawned != 0) {
    close(fds[0]);
    *error = std::string("cannot start Xvfb: ") + std::strerror(spawned);
    return false;
  }
  mServer = pid;

  // Reads the display number; the server writes it once it accepts connections.
  std::string number;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < end) {
    pollfd ready{fds[0], POLLIN, 0};
    // Polls in 100 ms steps so the 10-second deadline is checked.
    if (poll(&ready, 1, 100) <= 0) continue;
    char buffer[32];
    const ssize_t count = read(fds[0], buffer, sizeof(buffer));
    if (count <= 0) break;
    number.append(buffer, size_t(count));
  }
  close(fds[0]);
  const size_t newline = number.find('\n');
  // Without a newline, or with an empty number, Stop kills and reaps the server that was spawned.
  if (newline == std::string::npos || newline == 0) {
    Stop();
    *error = "Xvfb did not start";
    return false;
  }
  // For example, "99\n" from the server gives ":99".
  mName = ":" + number.substr(0, newline);
  setenv("DISPLAY", mName.c_str(), 1);
  return true;
}

void VirtualDisplay::Stop()
{
  if (mServer <= 0) return;
  kill(mServer, SIGTERM);
  int status = 0;
  // Retries the wait when a signal interrupts it, so the server is always reaped.
  while (waitpid(mServer, &status, 0) < 0 && errno == EINTR) {}
  mServer = -1;
  if (!mName.empty()) unsetenv("DISPLAY");
  mName.clear();
}
