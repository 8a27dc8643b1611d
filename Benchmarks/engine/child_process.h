// Runs a program to its end for a benchmark, standard output to /dev/null: how long it took and its
// peak resident memory (the larger of its own and that of the children it waited for).
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "shim.h"
#include "spawn_process.h"
#include "unique_fd.h"

namespace velt::bench {

struct ChildExit {
  std::uint64_t ns;
  long peak_rss_kib;
};

// Nothing when the program could not start or did not exit with 0.
inline std::optional<ChildExit> run_to_exit(const std::vector<std::string>& args) {
  const UniqueFd null_output(::open("/dev/null", O_WRONLY | O_CLOEXEC));
  SpawnOptions options;
  options.arguments = args;
  options.descriptors = {{null_output.get(), 1}};
  const std::uint64_t t0 = velt_now_ns();
  const auto pid = spawn_process(args.at(0), options);
  if (!pid) return std::nullopt;
  int status = 0;
  rusage usage{};
  while (::wait4(*pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  const std::uint64_t t1 = velt_now_ns();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return ChildExit{t1 - t0, usage.ru_maxrss};
}

}  // namespace velt::bench
