#include "host/control_channel.h"

#include <unistd.h>

#include <cerrno>

#include "host/json_fields.h"

namespace velt::engine {

std::vector<std::string> take_complete_lines(std::string& pending) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t nl; (nl = pending.find('\n', start)) != std::string::npos; start = nl + 1)
    lines.emplace_back(pending, start, nl - start);
  pending.erase(0, start);
  return lines;
}

ControlChannel::ReadOutcome ControlChannel::readLines(std::vector<std::string>& lines) {
  char buffer[kReadSize];
  ssize_t n = ::read(fd_, buffer, sizeof buffer);
  if (n < 0) return (errno == EINTR || errno == EAGAIN) ? ReadOutcome::kTryAgain : ReadOutcome::kClosed;
  if (n == 0) return ReadOutcome::kClosed;
  pending_input_.append(buffer, static_cast<std::size_t>(n));
  for (auto& line : take_complete_lines(pending_input_)) lines.push_back(std::move(line));
  return ReadOutcome::kData;
}

void ControlChannel::sendEvent(const nlohmann::json& event) {
  // Strings reach events through wire_text(); replacing is only the last line of defence, so a
  // stray invalid byte can never make serialization fail.
  std::string text = event.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  if (text.empty()) return;
  text.push_back('\n');
  std::size_t written = 0;
  while (written < text.size()) {
    ssize_t n = ::write(fd_, text.data() + written, text.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    written += static_cast<std::size_t>(n);
  }
}

void ControlChannel::sendError(std::string_view what, int slot, std::string_view message) {
  sendEvent(error_event(what, slot, message));
}

}  // namespace velt::engine
