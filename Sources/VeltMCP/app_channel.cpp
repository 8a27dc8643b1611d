#include "app_channel.h"

#include "unique_fd.h"

#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>

#include <cerrno>
#include <cstring>

namespace velt::mcp {
namespace {

// Longest socket path the app can be reached at; the app's own platform limits it to this.
constexpr std::size_t kMaxSocketPathBytes = 103;
constexpr std::size_t kReadChunkBytes = 65536;

std::unexpected<Failure> fail(std::string_view message, bool appAnswered = false) {
  return std::unexpected(Failure{std::string(message), appAnswered});
}

void setTimeouts(int fd, std::chrono::milliseconds timeout) {
  timeval value{};
  value.tv_sec = static_cast<time_t>(timeout.count() / 1000);
  value.tv_usec = static_cast<suseconds_t>((timeout.count() % 1000) * 1000);
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &value, sizeof value);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &value, sizeof value);
}

// Reads until the reply holds a line feed, the app closes its end, or the receive time-out ends the wait.
std::string readReply(int fd) {
  std::string reply;
  char chunk[kReadChunkBytes];
  while (true) {
    const ssize_t got = recv(fd, chunk, sizeof chunk, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    reply.append(chunk, static_cast<std::size_t>(got));
    if (std::memchr(chunk, '\n', static_cast<std::size_t>(got))) break;
  }
  return reply;
}

}  // namespace

Reply AppChannel::ask(std::string_view op, Json args) const {
  UniqueFd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd.valid()) return fail(kNotRunning);

  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (socketPath_.size() > kMaxSocketPathBytes) return fail(kNotRunning);
  std::memcpy(address.sun_path, socketPath_.data(), socketPath_.size());
  if (connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
    return fail(kNotRunning);
  setTimeouts(fd.get(), timeout_);

  const Json request = {{"v", 1}, {"id", 1}, {"op", op}, {"args", std::move(args)}};
  std::optional<std::string> line = writeJson(request);
  if (!line) return fail("The request could not be written.");
  line->push_back('\n');
  // One send; MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE.
  if (send(fd.get(), line->data(), line->size(), MSG_NOSIGNAL) != static_cast<ssize_t>(line->size()))
    return fail("Velt did not take the request.");

  const std::string reply = readReply(fd.get());
  const std::string_view firstLine = std::string_view(reply).substr(0, reply.find('\n'));
  Json answer = Json::parse(firstLine, nullptr, false);
  if (!answer.is_object()) return fail("Velt did not answer in time.");
  if (const auto error = answer.find("error"); error != answer.end() && error->is_string())
    return fail(error->get_ref<const std::string&>(), true);
  if (const auto result = answer.find("result"); result != answer.end()) return std::move(*result);
  return Json(nullptr);
}

}  // namespace velt::mcp
