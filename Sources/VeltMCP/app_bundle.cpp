#include "app_bundle.h"

#include "info_plist.h"
#include "unique_fd.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace velt::mcp {
namespace {

// Runs in the grandchild, after fork: becomes the app or reports errno through the pipe.
[[noreturn]] void becomeApp(const char* executable, int reportFd) {
  signal(SIGPIPE, SIG_DFL);
  if (chdir("/") != 0) {}
  const int null = open("/dev/null", O_RDWR);
  if (null >= 0) {
    dup2(null, STDIN_FILENO);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    if (null > STDERR_FILENO) close(null);
  }
  char* const argv[] = {const_cast<char*>(executable), nullptr};
  execv(executable, argv);
  const int error = errno;
  if (write(reportFd, &error, sizeof error) < 0) {}
  _exit(127);
}

}  // namespace

std::optional<std::filesystem::path> enclosingAppBundle(const std::filesystem::path& programPath) {
  const std::filesystem::path bundle = programPath.parent_path().parent_path().parent_path();
  if (bundle.extension() != ".app") return std::nullopt;
  return bundle;
}

std::expected<void, std::string> launchApp(const std::filesystem::path& bundle) {
  const auto name = bundleExecutableName(bundle);
  if (!name) return std::unexpected(name.error());
  const std::string executable = (bundle / "Contents" / "MacOS" / *name).string();

  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return std::unexpected(std::string(std::strerror(errno)));
  UniqueFd readEnd(ends[0]);
  UniqueFd writeEnd(ends[1]);

  // Fork twice so that the app belongs to no one here: the middle process starts a new session,
  // forks the app and exits at once, and init adopts the app.
  const pid_t middle = fork();
  if (middle < 0) return std::unexpected(std::string(std::strerror(errno)));
  if (middle == 0) {
    readEnd.reset();
    setsid();
    const pid_t app = fork();
    if (app == 0) becomeApp(executable.c_str(), writeEnd.get());
    if (app < 0) {
      const int error = errno;
      if (write(writeEnd.get(), &error, sizeof error) < 0) {}
    }
    _exit(0);
  }
  writeEnd.reset();

  // The pipe closes without data once the app's exec succeeded; otherwise it carries errno.
  int error = 0;
  ssize_t got;
  do {
    got = read(readEnd.get(), &error, sizeof error);
  } while (got < 0 && errno == EINTR);
  while (waitpid(middle, nullptr, 0) < 0 && errno == EINTR) {}
  if (got == static_cast<ssize_t>(sizeof error)) return std::unexpected(std::string(std::strerror(error)));
  return {};
}

}  // namespace velt::mcp
