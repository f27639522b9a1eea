#include "host/editor/VirtualDisplay.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "host/output/SignalCleanup.h"

extern char** environ;

namespace {

// The smallest screen: it holds the largest editor window (616 x 352 at three times its size) with
// room to spare. The size an editor asks for before it opens may not have its scale yet.
constexpr int kMinWidth = 1920, kMinHeight = 1200, kMargin = 64;

// The path of an executable program on the PATH; empty when there is none.
std::string FindOnPath(const std::string& program)
{
  const char* variable = std::getenv("PATH");
  const std::string folders = variable && *variable ? variable : "/usr/local/bin:/usr/bin:/bin";
  for (size_t begin = 0; begin <= folders.size();) {
    size_t end = folders.find(':', begin);
    if (end == std::string::npos) end = folders.size();
    const std::string folder = end > begin ? folders.substr(begin, end - begin) : ".";
    const std::string candidate = folder + "/" + program;
    struct stat info;
    if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(candidate.c_str(), X_OK) == 0)
      return candidate;
    begin = end + 1;
  }
  return std::string();
}

// Starts program with argv, its output discarded, as a child that the kernel sends SIGTERM when
// the calling thread ends; -1 on failure.
pid_t SpawnTiedChild(const std::string& program, const char* const* argv)
{
  const pid_t parent = getpid();
  const int nothing = open("/dev/null", O_WRONLY | O_CLOEXEC);
  const pid_t pid = fork();
  if (pid == 0) {
    // Only async-signal-safe calls between fork and exec.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) _exit(127);  // the parent ended before the tie was made
    if (nothing >= 0) {
      dup2(nothing, 1);
      dup2(nothing, 2);
    }
    execve(program.c_str(), const_cast<char* const*>(argv), environ);
    _exit(127);
  }
  const int forkError = errno;
  if (nothing >= 0) close(nothing);
  errno = forkError;
  return pid;
}

}  // namespace

bool VirtualDisplay::Start(int width, int height, std::string* error)
{
  Stop();
  const std::string program = FindOnPath("Xvfb");
  if (program.empty()) {
    *error = "DISPLAY is not set, and Xvfb, which would give a virtual display, is not on the PATH";
    return false;
  }
  // The server picks a free display number and writes it to a pipe (-displayfd).
  int fds[2];
  if (pipe(fds) != 0) {
    *error = std::string("cannot make a pipe: ") + std::strerror(errno);
    return false;
  }
  fcntl(fds[0], F_SETFD, FD_CLOEXEC);
  mWidth = std::max(kMinWidth, width + kMargin);
  mHeight = std::max(kMinHeight, height + kMargin);
  const std::string fd = std::to_string(fds[1]);
  const std::string screen = std::to_string(mWidth) + "x" + std::to_string(mHeight) + "x24";
  const char* argv[] = {"Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp", nullptr};
  const pid_t pid = SpawnTiedChild(program, argv);
  const int spawnError = errno;
  close(fds[1]);
  if (pid < 0) {
    close(fds[0]);
    *error = std::string("cannot start Xvfb: ") + std::strerror(spawnError);
    return false;
  }
  mServer = pid;
  mCleanupSlot = SignalCleanup::AddChild(pid);

  // Reads the display number; the server writes it once it accepts connections.
  std::string number;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < end) {
    pollfd ready{fds[0], POLLIN, 0};
    if (poll(&ready, 1, 100) <= 0) continue;
    char buffer[32];
    const ssize_t count = read(fds[0], buffer, sizeof(buffer));
    if (count <= 0) break;
    number.append(buffer, size_t(count));
  }
  close(fds[0]);
  const size_t newline = number.find('\n');
  if (newline == std::string::npos || newline == 0) {
    Stop();
    *error = "Xvfb (" + program + ") did not start";
    return false;
  }
  mName = ":" + number.substr(0, newline);
  setenv("DISPLAY", mName.c_str(), 1);
  return true;
}

void VirtualDisplay::Stop()
{
  if (mServer <= 0) return;
  SignalCleanup::RemoveChild(mCleanupSlot);
  mCleanupSlot = -1;
  kill(mServer, SIGTERM);
  // A server that does not end within a few seconds is killed.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  int status = 0;
  pid_t done = 0;
  while ((done = waitpid(mServer, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (done == 0) {
    kill(mServer, SIGKILL);
    while (waitpid(mServer, &status, 0) < 0 && errno == EINTR) {}
  }
  mServer = -1;
  if (!mName.empty()) unsetenv("DISPLAY");
  mName.clear();
}
