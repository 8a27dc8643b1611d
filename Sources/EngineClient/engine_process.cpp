// EngineProcess: the engine child, its socket pair on descriptor 3 and the line-framed event stream.
#include "engine_process.h"

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "spawn_process.h"
#include "unique_fd.h"

extern char** environ;

namespace velt::client {
namespace {

constexpr int kChildChannelFd = 3;

// Our environment with `extra` entries added; an extra entry replaces one of the same name.
std::vector<std::string> merged_environment(const std::vector<std::string>& extra) {
  auto name_of = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
  std::vector<std::string> merged;
  for (char** e = environ; e && *e; ++e) {
    std::string entry(*e);
    bool replaced = false;
    for (const auto& x : extra) replaced = replaced || name_of(x) == name_of(entry);
    if (!replaced) merged.push_back(std::move(entry));
  }
  merged.insert(merged.end(), extra.begin(), extra.end());
  return merged;
}

int exit_code_of(int wait_status) {
  if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
  if (WIFSIGNALED(wait_status)) return 128 + WTERMSIG(wait_status);
  return -1;
}

std::chrono::steady_clock::time_point deadline_after(Millis timeout) { return std::chrono::steady_clock::now() + timeout; }

int millis_left(std::chrono::steady_clock::time_point deadline) {
  auto left = std::chrono::duration_cast<Millis>(deadline - std::chrono::steady_clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(left);
}

}  // namespace

std::expected<EngineProcess, std::string> EngineProcess::start(const std::string& engine_path,
                                                               const std::vector<std::string>& extra_env) {
  int pair[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
    return std::unexpected(std::string("socketpair failed: ") + std::strerror(errno));
  UniqueFd ours(pair[0]);
  const UniqueFd theirs(pair[1]);

  SpawnOptions options;
  options.environment = merged_environment(extra_env);
  options.descriptors = {{theirs.get(), kChildChannelFd}};
  const auto pid = spawn_process(engine_path, options);
  if (!pid) return std::unexpected("cannot start " + engine_path + ": " + pid.error());

  EngineProcess process;
  process.pid_ = *pid;
  process.fd_ = ours.release();
  return process;
}

EngineProcess::EngineProcess(EngineProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      fd_(std::exchange(other.fd_, -1)),
      pending_(std::move(other.pending_)),
      exit_status_(std::exchange(other.exit_status_, std::nullopt)) {}

EngineProcess& EngineProcess::operator=(EngineProcess&& other) noexcept {
  if (this != &other) {
    shut_down();
    pid_ = std::exchange(other.pid_, -1);
    fd_ = std::exchange(other.fd_, -1);
    pending_ = std::move(other.pending_);
    exit_status_ = std::exchange(other.exit_status_, std::nullopt);
  }
  return *this;
}

EngineProcess::~EngineProcess() { shut_down(); }

void EngineProcess::shut_down() {
  close_channel();
  if (pid_ > 0 && !exit_status_ && !wait_exit(Millis(5000))) {
    ::kill(pid_, SIGKILL);
    wait_for_exit(pid_);
  }
  pid_ = -1;
}

bool EngineProcess::send(const Json& command) { return send_raw(command.dump() + "\n"); }

bool EngineProcess::send_raw(std::string_view bytes) {
  while (!bytes.empty()) {
    if (fd_ < 0) return false;
    ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

std::optional<Json> EngineProcess::take_buffered_event() {
  for (;;) {
    auto newline = pending_.find('\n');
    if (newline == std::string::npos) return std::nullopt;
    std::string line = pending_.substr(0, newline);
    pending_.erase(0, newline + 1);
    Json event = Json::parse(line, nullptr, /*allow_exceptions=*/false);
    if (event.is_object()) return event;  // anything else is not an event: skip it
  }
}

std::optional<Json> EngineProcess::next_event(Millis timeout) {
  auto deadline = deadline_after(timeout);
  for (;;) {
    if (auto event = take_buffered_event()) return event;
    if (fd_ < 0) return std::nullopt;
    pollfd pfd{fd_, POLLIN, 0};
    int ready = ::poll(&pfd, 1, millis_left(deadline));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return std::nullopt;
    char buffer[65536];
    ssize_t n = ::read(fd_, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return std::nullopt;  // the engine closed its end
    pending_.append(buffer, static_cast<std::size_t>(n));
  }
}

std::optional<Json> EngineProcess::wait_event(const std::string& name, Millis timeout, std::vector<Json>* skipped) {
  auto deadline = deadline_after(timeout);
  for (;;) {
    auto event = next_event(Millis(millis_left(deadline)));
    if (!event) return std::nullopt;
    if (event->value("event", "") == name) return event;
    if (skipped) skipped->push_back(std::move(*event));
  }
}

void EngineProcess::close_channel() {
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
}

std::optional<int> EngineProcess::wait_exit(Millis timeout) {
  if (exit_status_) return exit_status_;
  if (pid_ <= 0) return std::nullopt;
  if (const std::optional<int> status = wait_for_exit(pid_, timeout)) exit_status_ = exit_code_of(*status);
  return exit_status_;
}

}  // namespace velt::client
