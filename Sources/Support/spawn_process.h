// Starting a child process with exactly the descriptors it is meant to have.
//
// Every process we start goes through here, so the descriptor hygiene is done once: the child gets its
// standard input, output and error, the descriptors the caller names, and nothing else, whatever
// close-on-exec flags the rest of the process has or forgot. A child that kept, say, the engine's
// control channel open would keep the app's end from ever seeing the engine go away.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace velt {

// `parent_fd` of this process becomes descriptor `child_fd` in the child.
struct ChildFd {
  int parent_fd;
  int child_fd;
};

struct SpawnOptions {
  // The argument vector; empty means the program path alone.
  std::vector<std::string> arguments;
  // "NAME=value" entries; nullopt passes this process's environment.
  std::optional<std::vector<std::string>> environment;
  // Descriptors the child gets, besides standard input, output and error (which it inherits unless
  // they are named here too).
  std::vector<ChildFd> descriptors;
};

// Starts `program`, a path (PATH is not searched), and returns its process id. The child has default
// signal dispositions and an empty signal mask. On failure (including a program that cannot be
// executed) returns the system's description of why.
std::expected<pid_t, std::string> spawn_process(const std::string& program, const SpawnOptions& options = {});

// Starts `program` detached: in a session of its own, in "/", and not a child of this process (a
// short-lived middle process starts it, so init adopts it). Returns once it has been executed.
std::expected<void, std::string> spawn_detached(const std::string& program, const SpawnOptions& options = {});

// Waits for the child to end, retrying after interruptions; its wait status, or nullopt when `pid` is
// not a child of this process.
std::optional<int> wait_for_exit(pid_t pid);
// The same, giving up after `timeout` (nullopt; the child is then left as it is).
std::optional<int> wait_for_exit(pid_t pid, std::chrono::milliseconds timeout);

}  // namespace velt
