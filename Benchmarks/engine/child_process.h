// Runs a program to its end for a benchmark, standard output to /dev/null: how long it took and its
// peak resident memory (the larger of its own and that of the children it waited for).
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "shim.h"

extern char** environ;

namespace velt::bench {

struct ChildExit {
  std::uint64_t ns;
  long peak_rss_kib;
};

// Nothing when the program could not start or did not exit with 0.
inline std::optional<ChildExit> run_to_exit(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const std::uint64_t t0 = velt_now_ns();
  const int rc = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return std::nullopt;
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  const std::uint64_t t1 = velt_now_ns();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return ChildExit{t1 - t0, usage.ru_maxrss};
}

}  // namespace velt::bench
