#include "line_loop.h"

#include <unistd.h>

#include <cerrno>

namespace velt::mcp {
namespace {

constexpr std::size_t kReadChunkBytes = 65536;

// Writes all of `text`; false when the reader has gone away.
bool writeAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t wrote = write(fd, text.data(), text.size());
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(wrote));
  }
  return true;
}

// One line without its ending ("\n" or "\r\n").
std::string_view withoutLineEnding(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

void answer(Server& server, std::string_view line, int output) {
  if (std::optional<std::string> response = server.respond(withoutLineEnding(line))) {
    response->push_back('\n');
    writeAll(output, *response);
  }
}

}  // namespace

int runLineLoop(Server& server, int input, int output) {
  std::string pending;
  char chunk[kReadChunkBytes];
  while (true) {
    const ssize_t got = read(input, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    // Only the new bytes are searched, so a long line arriving in many pieces costs linear time.
    std::size_t searchFrom = pending.size();
    pending.append(chunk, static_cast<std::size_t>(got));
    std::size_t start = 0;
    for (std::size_t end; (end = pending.find('\n', searchFrom)) != std::string::npos; start = searchFrom = end + 1)
      answer(server, std::string_view(pending).substr(start, end - start), output);
    pending.erase(0, start);
  }
  // A last line without a line feed still counts as a line.
  if (!pending.empty()) answer(server, pending, output);
  return 0;
}

}  // namespace velt::mcp
