#include "agent_socket.h"

#include "data_folder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace velt::agent {
namespace {

constexpr int kBacklog = 64;

std::unexpected<ListenFailure> failed(std::string message) {
  return std::unexpected(ListenFailure{ListenFailure::Kind::Failed, std::move(message)});
}

std::unexpected<ListenFailure> already_running(const std::filesystem::path& socket) {
  return std::unexpected(ListenFailure{ListenFailure::Kind::AlreadyRunning,
                                       "Velt is already running; it answers on " + socket.string() + "."});
}

std::string system_error_text() { return std::strerror(errno); }

// Whether a process accepts connections on the socket file at `path`.
bool answers(const sockaddr_un& address) {
  UniqueFd probe(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!probe.valid()) return false;
  return ::connect(probe.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

}  // namespace

AgentSocket& AgentSocket::operator=(AgentSocket&& other) noexcept {
  if (this != &other) {
    removeFile();
    lock_ = std::move(other.lock_);
    listening_ = std::move(other.listening_);
    path_ = std::move(other.path_);
    inode_ = std::exchange(other.inode_, 0);
    device_ = std::exchange(other.device_, 0);
  }
  return *this;
}

AgentSocket::~AgentSocket() { removeFile(); }

void AgentSocket::removeFile() {
  if (!listening_.valid() || inode_ == 0) return;
  // Only the file this socket was bound to: a newer Velt's socket at the same path stays.
  struct stat info {};
  if (::lstat(path_.c_str(), &info) == 0 && info.st_ino == inode_ && info.st_dev == device_) ::unlink(path_.c_str());
  inode_ = 0;
}

std::expected<AgentSocket, ListenFailure> listen_agent_socket(const std::filesystem::path& folder) {
  if (auto prepared = prepare_private_folder(folder); !prepared) return failed(prepared.error());

  AgentSocket socket;
  socket.path_ = agent_socket_path(folder);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string& path = socket.path_.native();
  if (path.size() >= sizeof address.sun_path)
    return failed("The agent socket's path " + path + " is longer than " + std::to_string(sizeof address.sun_path - 1) +
                  " bytes, the most a socket allows; set XDG_DATA_HOME to a shorter folder.");
  std::memcpy(address.sun_path, path.data(), path.size());

  const std::filesystem::path lock_path = folder / "agent.lock";
  socket.lock_ = UniqueFd(::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!socket.lock_.valid()) return failed("Velt cannot open its lock " + lock_path.string() + ": " + system_error_text() + ".");
  if (::flock(socket.lock_.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) return already_running(socket.path_);
    return failed("Velt cannot take its lock " + lock_path.string() + ": " + system_error_text() + ".");
  }

  struct stat existing {};
  if (::lstat(path.c_str(), &existing) == 0) {
    if (!S_ISSOCK(existing.st_mode))
      return failed(path + " is in the way of Velt's agent socket and is not a socket; move it away and start Velt again.");
    if (answers(address)) return already_running(socket.path_);
    // A Velt that died left its socket; nobody listens on it any more.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
      return failed("Velt cannot remove the old socket " + path + ": " + system_error_text() + ".");
  }

  socket.listening_ = UniqueFd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!socket.listening_.valid()) return failed("Velt cannot make its agent socket: " + system_error_text() + ".");
  if (::bind(socket.listening_.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
    return failed("Velt cannot listen on " + path + ": " + system_error_text() + ".");
  struct stat bound {};
  if (::lstat(path.c_str(), &bound) == 0) {
    socket.inode_ = bound.st_ino;
    socket.device_ = bound.st_dev;
  }
  // The folder is private already; the socket itself is the user's alone as well.
  if (::chmod(path.c_str(), 0600) != 0 || ::listen(socket.listening_.get(), kBacklog) != 0)
    return failed("Velt cannot listen on " + path + ": " + system_error_text() + ".");
  return socket;
}

}  // namespace velt::agent
