// Everything a descriptor delivers up to its end, for tests that read a child's output.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <string>

namespace velt::testing {

inline std::string read_to_end(int fd) {
  std::string text;
  char chunk[4096];
  for (ssize_t got; (got = ::read(fd, chunk, sizeof chunk)) != 0;) {
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) break;
    text.append(chunk, static_cast<std::size_t>(got));
  }
  return text;
}

}  // namespace velt::testing
