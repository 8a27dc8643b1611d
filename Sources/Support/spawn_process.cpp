#include "spawn_process.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "unique_fd.h"

extern char** environ;

namespace velt {
namespace {

std::vector<char*> pointers_to(const std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  pointers.reserve(texts.size() + 1);
  for (const std::string& text : texts) pointers.push_back(const_cast<char*>(text.c_str()));
  pointers.push_back(nullptr);
  return pointers;
}

// Everything posix_spawn needs, built before any process is started (the detached start calls
// posix_spawn in a forked child, where nothing should allocate).
class SpawnPlan {
 public:
  SpawnPlan(const std::string& program, const SpawnOptions& options, bool detached)
      : arguments_(options.arguments.empty() ? std::vector<std::string>{program} : options.arguments),
        argv_(pointers_to(arguments_)) {
    if (options.environment) envp_ = pointers_to(*options.environment);
    posix_spawn_file_actions_init(&actions_);
    posix_spawnattr_init(&attributes_);
    mapDescriptors(options.descriptors);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes_, &none);
    posix_spawnattr_setsigdefault(&attributes_, &all);
    if (detached) {
      flags |= POSIX_SPAWN_SETSID;
      posix_spawn_file_actions_addchdir_np(&actions_, "/");
    }
    posix_spawnattr_setflags(&attributes_, flags);
  }
  ~SpawnPlan() {
    posix_spawn_file_actions_destroy(&actions_);
    posix_spawnattr_destroy(&attributes_);
  }
  SpawnPlan(const SpawnPlan&) = delete;
  SpawnPlan& operator=(const SpawnPlan&) = delete;

  // posix_spawn's result: 0, or the error number of the failed start.
  int start(const std::string& program, pid_t& pid) const {
    return ::posix_spawn(&pid, program.c_str(), &actions_, &attributes_, argv_.data(),
                         envp_.empty() ? environ : envp_.data());
  }

 private:
  // Each named descriptor is first copied to a number above every descriptor involved, then onto its
  // place. So one mapping never overwrites the source of another, and the final copy is always a
  // dup2 between different numbers, which clears close-on-exec. Then every descriptor from 3 upwards
  // that is not a named place is closed.
  void mapDescriptors(const std::vector<ChildFd>& descriptors) {
    int highest = STDERR_FILENO;
    for (const ChildFd& fd : descriptors) highest = std::max({highest, fd.parent_fd, fd.child_fd});
    for (std::size_t i = 0; i < descriptors.size(); ++i)
      posix_spawn_file_actions_adddup2(&actions_, descriptors[i].parent_fd, highest + 1 + static_cast<int>(i));
    int first_unnamed = STDERR_FILENO + 1;
    for (std::size_t i = 0; i < descriptors.size(); ++i) {
      posix_spawn_file_actions_adddup2(&actions_, highest + 1 + static_cast<int>(i), descriptors[i].child_fd);
      first_unnamed = std::max(first_unnamed, descriptors[i].child_fd + 1);
    }
    for (int fd = STDERR_FILENO + 1; fd < first_unnamed; ++fd) {
      const bool named = std::ranges::any_of(descriptors, [fd](const ChildFd& d) { return d.child_fd == fd; });
      if (!named) posix_spawn_file_actions_addclose(&actions_, fd);  // not open in the child: ignored
    }
    posix_spawn_file_actions_addclosefrom_np(&actions_, first_unnamed);
  }

  std::vector<std::string> arguments_;
  std::vector<char*> argv_;
  std::vector<char*> envp_;
  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attributes_;
};

}  // namespace

std::expected<pid_t, std::string> spawn_process(const std::string& program, const SpawnOptions& options) {
  const SpawnPlan plan(program, options, /*detached=*/false);
  pid_t pid = -1;
  if (const int error = plan.start(program, pid); error != 0) return std::unexpected(std::strerror(error));
  return pid;
}

std::expected<void, std::string> spawn_detached(const std::string& program, const SpawnOptions& options) {
  const SpawnPlan plan(program, options, /*detached=*/true);
  // The middle process starts the program and ends at once with posix_spawn's error number as its
  // status; the program it leaves behind is adopted by init.
  const pid_t middle = ::fork();
  if (middle < 0) return std::unexpected(std::strerror(errno));
  if (middle == 0) {
    pid_t pid = -1;
    ::_exit(plan.start(program, pid));
  }
  const std::optional<int> status = wait_for_exit(middle);
  if (!status || !WIFEXITED(*status)) return std::unexpected(std::string("the starting process failed"));
  if (const int error = WEXITSTATUS(*status); error != 0) return std::unexpected(std::strerror(error));
  return {};
}

std::optional<int> wait_for_exit(pid_t pid) {
  int status = 0;
  pid_t reaped;
  while ((reaped = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
  }
  if (reaped != pid) return std::nullopt;
  return status;
}

std::optional<int> wait_for_exit(pid_t pid, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // A pidfd becomes readable when the child ends; without one, waitpid is polled every millisecond.
  const UniqueFd pidfd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
  for (;;) {
    int status = 0;
    pid_t reaped;
    while ((reaped = ::waitpid(pid, &status, WNOHANG)) < 0 && errno == EINTR) {
    }
    if (reaped == pid) return status;
    if (reaped < 0) return std::nullopt;
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) return std::nullopt;
    if (pidfd.valid()) {
      pollfd ready{pidfd.get(), POLLIN, 0};
      ::poll(&ready, 1, static_cast<int>(left));
    } else {
      ::usleep(1000);
    }
  }
}

}  // namespace velt
