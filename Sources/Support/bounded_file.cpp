#include "bounded_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "unique_fd.h"

namespace velt {

std::expected<std::string, std::string> read_bounded_file(const std::filesystem::path& path, std::size_t cap) {
  const UniqueFd file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!file.valid()) return std::unexpected(std::string(std::strerror(errno)));
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) return std::unexpected(std::string(std::strerror(errno)));
  if (!S_ISREG(info.st_mode)) return std::unexpected(std::string("not a regular file"));
  if (static_cast<std::size_t>(info.st_size) > cap) return std::unexpected(std::string("larger than the limit"));

  // The size may change while we read: read at most one byte past the cap to notice.
  std::string bytes(static_cast<std::size_t>(info.st_size) + 1, '\0');
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    const ssize_t got = ::read(file.get(), bytes.data() + filled, bytes.size() - filled);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::unexpected(std::string(std::strerror(errno)));
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
    if (filled == bytes.size() && bytes.size() <= cap) bytes.resize(std::min(cap + 1, bytes.size() * 2));
  }
  if (filled > cap) return std::unexpected(std::string("larger than the limit"));
  bytes.resize(filled);
  return bytes;
}

}  // namespace velt
