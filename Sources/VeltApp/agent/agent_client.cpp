#include "agent_client.h"

#include "unique_fd.h"

#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>

#include <cerrno>
#include <cstring>
#include <optional>

namespace velt::agent {
namespace {

void set_timeouts(int fd, std::chrono::milliseconds timeout) {
  timeval value{};
  value.tv_sec = static_cast<time_t>(timeout.count() / 1000);
  value.tv_usec = static_cast<suseconds_t>((timeout.count() % 1000) * 1000);
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &value, sizeof value);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &value, sizeof value);
}

std::optional<UniqueFd> connect_to(const std::filesystem::path& socket, std::chrono::milliseconds timeout) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string& path = socket.native();
  if (path.size() >= sizeof address.sun_path) return std::nullopt;
  std::memcpy(address.sun_path, path.data(), path.size());
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd.valid() || ::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return std::nullopt;
  set_timeouts(fd.get(), timeout);
  return fd;
}

bool send_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

// Reads until a line feed arrives (when `one_line`), the other end closes, or the time-out.
std::string receive(int fd, bool one_line) {
  std::string text;
  char chunk[65536];
  for (;;) {
    const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    text.append(chunk, static_cast<std::size_t>(got));
    if (one_line && std::memchr(chunk, '\n', static_cast<std::size_t>(got))) break;
  }
  return text;
}

}  // namespace

std::expected<AgentReply, AskFailure> ask_agent(const std::filesystem::path& socket, std::string_view op, const Json& args,
                                                std::chrono::milliseconds timeout) {
  std::optional<UniqueFd> fd = connect_to(socket, timeout);
  if (!fd) return std::unexpected(AskFailure{AskFailure::Kind::NotRunning, "Velt is not running."});
  const Json request = {{"v", 1}, {"id", 1}, {"op", std::string(op)}, {"args", args}};
  const std::string line = request.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
  if (!send_all(fd->get(), line))
    return std::unexpected(AskFailure{AskFailure::Kind::NoAnswer, "Velt did not take the request."});
  const std::string text = receive(fd->get(), true);
  const Json answer = Json::parse(std::string_view(text).substr(0, text.find('\n')), nullptr, false);
  if (!answer.is_object()) return std::unexpected(AskFailure{AskFailure::Kind::NoAnswer, "Velt did not answer in time."});
  AgentReply reply;
  if (const auto error = answer.find("error"); error != answer.end() && error->is_string()) {
    reply.isError = true;
    reply.error = error->get<std::string>();
  } else if (const auto result = answer.find("result"); result != answer.end()) {
    reply.result = *result;
  }
  return reply;
}

std::string exchange_raw(const std::filesystem::path& socket, std::string_view bytes, std::chrono::milliseconds timeout) {
  std::optional<UniqueFd> fd = connect_to(socket, timeout);
  if (!fd) return {};
  if (!send_all(fd->get(), bytes)) return receive(fd->get(), false);
  ::shutdown(fd->get(), SHUT_WR);
  return receive(fd->get(), false);
}

}  // namespace velt::agent
