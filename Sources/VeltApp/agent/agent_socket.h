// The listening end of the agent socket: one per user, guarded by a lock file beside it, so that a
// second Velt learns that one runs, and a socket file left by a Velt that died is replaced.
#pragma once

#include "unique_fd.h"

#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <string>

namespace velt::agent {

// Why no socket could be had: another Velt holds it, or something is wrong that the message names.
struct ListenFailure {
  enum class Kind { AlreadyRunning, Failed };
  Kind kind = Kind::Failed;
  std::string message;
};

// The socket Velt listens on, with the lock that makes it this process's own. Going away closes
// both and removes the socket file (when it is still the one this object made).
class AgentSocket {
 public:
  AgentSocket(AgentSocket&& other) noexcept = default;
  AgentSocket& operator=(AgentSocket&& other) noexcept;
  ~AgentSocket();

  int fd() const { return listening_.get(); }
  const std::filesystem::path& path() const { return path_; }

 private:
  friend std::expected<AgentSocket, ListenFailure> listen_agent_socket(const std::filesystem::path& folder);
  AgentSocket() = default;
  void removeFile();

  UniqueFd lock_;
  UniqueFd listening_;
  std::filesystem::path path_;
  ino_t inode_ = 0;
  dev_t device_ = 0;
};

// Makes `folder` private (data_folder.h) and listens on its "agent.sock": created with mode 0600,
// non-blocking, close-on-exec. The lock "agent.lock" in the same folder is held for the socket's
// life; when another process holds it, or an existing socket answers a connection, the failure is
// AlreadyRunning. A socket file nobody answers on is replaced; any other file in its place is left
// alone and named in the failure.
std::expected<AgentSocket, ListenFailure> listen_agent_socket(const std::filesystem::path& folder);

}  // namespace velt::agent
