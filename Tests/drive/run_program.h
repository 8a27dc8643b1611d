// Runs a program to its end with its standard output and error captured, for the velt-drive tests.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "spawn_process.h"
#include "unique_fd.h"

namespace velt::drive::testing {

struct ProgramResult {
  int status = -1;  // exit status, 128 + signal when killed
  std::string out;
  std::string err;
};

inline std::string slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Starts `args` (args[0] is the program's path) with standard input from /dev/null and standard
// output and error into files in `scratch_dir`, named stdout.txt and stderr.txt. The process id, or
// -1 when it could not start.
inline pid_t start_program(const std::vector<std::string>& args, const std::string& scratch_dir) {
  const UniqueFd in(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  const UniqueFd out(::open((scratch_dir + "/stdout.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  const UniqueFd err(::open((scratch_dir + "/stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (!in.valid() || !out.valid() || !err.valid()) return -1;
  SpawnOptions options;
  options.arguments = args;
  options.descriptors = {{in.get(), 0}, {out.get(), 1}, {err.get(), 2}};
  auto pid = spawn_process(args.at(0), options);
  return pid ? *pid : -1;
}

// The shared-memory objects velt-drive process `pid` created that are still there.
inline std::vector<std::string> shared_memory_of(pid_t pid) {
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/shm"))
    if (entry.path().filename().string().starts_with("velt-block-" + std::to_string(pid) + "-"))
      left.push_back(entry.path().string());
  return left;
}

inline ProgramResult run_program(const std::vector<std::string>& args, const std::string& scratch_dir) {
  ProgramResult result;
  const pid_t pid = start_program(args, scratch_dir);
  if (pid < 0) return result;
  const std::optional<int> status = wait_for_exit(pid);
  if (!status) return result;
  result.status = WIFEXITED(*status) ? WEXITSTATUS(*status) : 128 + WTERMSIG(*status);
  result.out = slurp(scratch_dir + "/stdout.txt");
  result.err = slurp(scratch_dir + "/stderr.txt");
  return result;
}

}  // namespace velt::drive::testing
