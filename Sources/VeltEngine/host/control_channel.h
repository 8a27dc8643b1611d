// The control channel: JSON text, one object per line, in both directions over descriptor 3. This
// file owns the framing (cutting lines out of what arrives) and the writing of events.
//
// Main thread only.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace velt::engine {

class ControlChannel {
 public:
  static constexpr std::size_t kReadSize = 16384;

  explicit ControlChannel(int fd) : fd_(fd) {}
  int fd() const { return fd_; }

  enum class ReadOutcome { kData, kTryAgain, kClosed };
  // Reads once (at most kReadSize bytes) and appends every complete line, without its line feed,
  // to `lines`. Bytes after the last line feed stay pending for the next read. kClosed on end of
  // file or a read error other than EINTR/EAGAIN.
  ReadOutcome readLines(std::vector<std::string>& lines);

  // Writes one event as compact JSON plus a line feed, retrying after EINTR. Any other write error
  // drops the rest of this event.
  void sendEvent(const nlohmann::json& event);
  // {"event":"error","what":what,"slot":slot,"message":message}
  void sendError(std::string_view what, int slot, std::string_view message);

 private:
  int fd_;
  std::string pending_input_;
};

// Cuts every complete line out of `pending` (line feeds dropped), leaving the unfinished rest.
std::vector<std::string> take_complete_lines(std::string& pending);

}  // namespace velt::engine
