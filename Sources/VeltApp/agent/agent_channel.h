// The agent socket served: a thread of its own accepts connections, reads one request line from
// each and writes back the reply that `serve` makes of it, one request at a time. The thread does no
// other work (no audio, no windows); `serve` runs on it.
//
// A client can never stop the next one: every connection is non-blocking and has a time limit, a
// line longer than the limit is read to its end and answered with an error, and when the most
// connections are open the oldest one still waiting for its request is dropped to make room.
#pragma once

#include "agent_socket.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace velt::agent {

struct ChannelLimits {
  std::size_t maxLineBytes = std::size_t{1} << 20;
  // From accepting a connection to having its whole request line.
  std::chrono::milliseconds requestTime{10'000};
  // From having the reply to having written it.
  std::chrono::milliseconds replyTime{10'000};
  std::size_t maxConnections = 32;
};

// Makes the reply line (without its line feed) for one request line (without its line feed);
// OpTable::serve is one.
using ServeLine = std::function<std::string(std::string_view line)>;

class AgentChannel {
 public:
  // Starts serving `socket` on a new thread. The channel owns the socket from here on.
  AgentChannel(AgentSocket socket, ServeLine serve, ChannelLimits limits = {});
  AgentChannel(const AgentChannel&) = delete;
  AgentChannel& operator=(const AgentChannel&) = delete;
  // Stops the thread (a request being served is finished first), closes every connection and
  // removes the socket file.
  ~AgentChannel();

  const std::filesystem::path& socketPath() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace velt::agent
