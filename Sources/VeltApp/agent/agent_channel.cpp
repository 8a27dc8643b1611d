#include "agent_channel.h"

#include "op_table.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

namespace velt::agent {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kChunkBytes = 65536;
// Reads of one connection per wake-up, so that a client that keeps writing cannot keep the
// thread from the others.
constexpr int kReadsPerWake = 16;
constexpr int kAcceptsPerWake = 64;

struct Connection {
  UniqueFd fd;
  std::uint64_t order = 0;  // the order of acceptance; the oldest waiting one is dropped first
  Clock::time_point deadline;
  std::string input;
  bool discarding = false;  // the line grew past the limit: read on to its end, keep nothing
  bool replying = false;
  std::string output;
  std::size_t written = 0;
};

std::string seconds_text(std::chrono::milliseconds time) {
  const auto count = time.count();
  if (count % 1000 == 0) return std::to_string(count / 1000) + (count == 1000 ? " second" : " seconds");
  return std::to_string(count) + " milliseconds";
}

}  // namespace

struct AgentChannel::State {
  AgentSocket socket;
  ServeLine serve;
  ChannelLimits limits;
  UniqueFd wake;
  std::vector<Connection> connections;
  std::uint64_t accepted = 0;
  Clock::time_point acceptPausedUntil{};
  std::jthread thread;

  State(AgentSocket s, ServeLine f, ChannelLimits l)
      : socket(std::move(s)), serve(std::move(f)), limits(l), wake(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

  void run(const std::stop_token& stop);
  void acceptWaiting(Clock::time_point now);
  void readFrom(Connection& connection, Clock::time_point now);
  void reply(Connection& connection, std::string line, Clock::time_point now);
  void writeTo(Connection& connection);
  void dropOldestWaiting();
};

AgentChannel::AgentChannel(AgentSocket socket, ServeLine serve, ChannelLimits limits)
    : state_(std::make_unique<State>(std::move(socket), std::move(serve), limits)) {
  state_->thread = std::jthread([state = state_.get()](std::stop_token stop) { state->run(stop); });
}

AgentChannel::~AgentChannel() {
  state_->thread.request_stop();
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t ignored = ::write(state_->wake.get(), &one, sizeof one);
  if (state_->thread.joinable()) state_->thread.join();
}

const std::filesystem::path& AgentChannel::socketPath() const { return state_->socket.path(); }

void AgentChannel::State::run(const std::stop_token& stop) {
  std::vector<pollfd> polled;
  while (!stop.stop_requested()) {
    const Clock::time_point before = Clock::now();
    polled.clear();
    polled.push_back({wake.get(), POLLIN, 0});
    const bool accepting = before >= acceptPausedUntil;
    polled.push_back({accepting ? socket.fd() : -1, POLLIN, 0});
    Clock::time_point next = Clock::time_point::max();
    for (const Connection& connection : connections) {
      polled.push_back({connection.fd.get(), static_cast<short>(connection.replying ? POLLOUT : POLLIN), 0});
      next = std::min(next, connection.deadline);
    }
    if (!accepting) next = std::min(next, acceptPausedUntil);
    int timeout = -1;
    if (next != Clock::time_point::max())
      timeout = static_cast<int>(std::clamp<long long>(
          std::chrono::ceil<std::chrono::milliseconds>(next - before).count(), 0, 60'000));
    if (::poll(polled.data(), polled.size(), timeout) < 0 && errno != EINTR) break;
    if (stop.stop_requested()) break;

    const Clock::time_point now = Clock::now();
    for (std::size_t i = 0; i < connections.size(); ++i) {
      const short events = polled[i + 2].revents;
      if (!events) continue;
      Connection& connection = connections[i];
      if (connection.replying) writeTo(connection);
      else readFrom(connection, now);
    }
    for (Connection& connection : connections) {
      if (!connection.fd.valid() || now < connection.deadline) continue;
      if (connection.replying) connection.fd.reset();
      else
        reply(connection,
              error_line("Velt got no whole request line within " + seconds_text(limits.requestTime) +
                         "; send one JSON object and a line feed as soon as the connection is made."),
              now);
    }
    std::erase_if(connections, [](const Connection& connection) { return !connection.fd.valid(); });
    if (polled[1].revents) acceptWaiting(now);
  }
  connections.clear();
}

void AgentChannel::State::acceptWaiting(Clock::time_point now) {
  for (int i = 0; i < kAcceptsPerWake; ++i) {
    UniqueFd fd(::accept4(socket.fd(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
    if (!fd.valid()) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
        // Out of descriptors: make room, and give the system a moment before the next try.
        dropOldestWaiting();
        acceptPausedUntil = now + std::chrono::milliseconds(100);
      }
      return;
    }
    if (connections.size() >= limits.maxConnections) dropOldestWaiting();
    Connection& connection = connections.emplace_back();
    connection.fd = std::move(fd);
    connection.order = accepted++;
    connection.deadline = now + limits.requestTime;
    ucred peer{};
    socklen_t size = sizeof peer;
    if (::getsockopt(connection.fd.get(), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != ::geteuid())
      reply(connection, error_line("Velt takes requests only from the user it runs for."), now);
  }
}

void AgentChannel::State::dropOldestWaiting() {
  auto oldest = connections.end();
  for (auto it = connections.begin(); it != connections.end(); ++it)
    if (!it->replying && (oldest == connections.end() || it->order < oldest->order)) oldest = it;
  if (oldest == connections.end())
    oldest = std::min_element(connections.begin(), connections.end(),
                              [](const Connection& a, const Connection& b) { return a.order < b.order; });
  if (oldest != connections.end()) connections.erase(oldest);
}

void AgentChannel::State::readFrom(Connection& connection, Clock::time_point now) {
  char chunk[kChunkBytes];
  for (int reads = 0; reads < kReadsPerWake; ++reads) {
    const ssize_t got = ::recv(connection.fd.get(), chunk, sizeof chunk, MSG_DONTWAIT);
    if (got < 0) {
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) connection.fd.reset();
      return;
    }
    if (got == 0) {
      // The client closed its end for writing: whatever it sent is its request.
      if (connection.discarding) reply(connection, error_line(too_long_message()), now);
      else if (!connection.input.empty()) reply(connection, serve(connection.input), now);
      else connection.fd.reset();
      return;
    }
    const std::string_view piece(chunk, static_cast<std::size_t>(got));
    const std::size_t line_feed = piece.find('\n');
    if (connection.discarding) {
      if (line_feed != std::string_view::npos) reply(connection, error_line(too_long_message()), now);
      if (line_feed != std::string_view::npos) return;
      continue;
    }
    if (line_feed != std::string_view::npos) {
      connection.input.append(piece.substr(0, line_feed));
      if (connection.input.size() > limits.maxLineBytes) reply(connection, error_line(too_long_message()), now);
      else reply(connection, serve(connection.input), now);
      return;
    }
    connection.input.append(piece);
    if (connection.input.size() > limits.maxLineBytes) {
      connection.discarding = true;
      std::string().swap(connection.input);
    }
  }
}

void AgentChannel::State::reply(Connection& connection, std::string line, Clock::time_point now) {
  std::string().swap(connection.input);
  connection.discarding = false;
  connection.replying = true;
  connection.output = std::move(line);
  connection.output.push_back('\n');
  connection.written = 0;
  connection.deadline = now + limits.replyTime;
  writeTo(connection);
}

void AgentChannel::State::writeTo(Connection& connection) {
  while (connection.written < connection.output.size()) {
    const ssize_t sent = ::send(connection.fd.get(), connection.output.data() + connection.written,
                                connection.output.size() - connection.written, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent < 0) {
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) connection.fd.reset();
      return;
    }
    connection.written += static_cast<std::size_t>(sent);
  }
  // The whole reply is out: the connection has done its one exchange.
  connection.fd.reset();
}

}  // namespace velt::agent
