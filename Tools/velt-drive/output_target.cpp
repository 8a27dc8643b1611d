#include "output_target.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <utility>

namespace velt::drive {
namespace {

namespace fs = std::filesystem;

bool is_standard_output(const struct stat& info) {
  struct stat out {};
  return ::fstat(STDOUT_FILENO, &out) == 0 && out.st_dev == info.st_dev && out.st_ino == info.st_ino;
}

// What a new file gets: read and write for everyone the umask leaves in.
mode_t new_file_mode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

std::string system_error() { return std::strerror(errno); }

}  // namespace

bool names_standard_output(const std::string& path) {
  struct stat info {};
  return path == "-" || (::stat(path.c_str(), &info) == 0 && is_standard_output(info));
}

bool is_stream_target(const std::string& path) {
  struct stat info {};
  return path == "-" || (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode));
}

std::expected<OutputTarget, std::string> OutputTarget::open(const std::string& path) {
  OutputTarget target;
  target.path_ = path;
  struct stat info {};
  const bool exists = path != "-" && ::stat(path.c_str(), &info) == 0;
  if (exists && S_ISDIR(info.st_mode)) return std::unexpected("cannot write " + path + ": it is a folder");
  if (path == "-" || (exists && is_standard_output(info))) return target;
  if (exists && !S_ISREG(info.st_mode)) {
    target.fd_.reset(::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY));
    if (!target.fd_.valid()) return std::unexpected("cannot write " + path + ": " + system_error());
    return target;
  }
  std::error_code error;
  fs::path final = exists ? fs::canonical(path, error) : fs::path(path);
  if (error) final = path;
  const fs::path folder = final.parent_path().empty() ? fs::path(".") : final.parent_path();
  std::string temporary = (folder / ("." + final.filename().string() + ".XXXXXX")).string();
  target.fd_.reset(::mkostemp(temporary.data(), O_CLOEXEC));
  if (!target.fd_.valid()) return std::unexpected("cannot write " + path + ": " + system_error());
  target.final_ = final.string();
  target.temporary_ = std::move(temporary);
  ::fchmod(target.fd_.get(), exists ? info.st_mode & 07777 : new_file_mode());
  return target;
}

OutputTarget::OutputTarget(OutputTarget&& other) noexcept
    : path_(std::move(other.path_)),
      final_(std::move(other.final_)),
      temporary_(std::exchange(other.temporary_, {})),
      fd_(std::move(other.fd_)) {}

OutputTarget::~OutputTarget() {
  fd_.reset();
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
}

bool OutputTarget::seekable() const { return ::lseek(fd(), 0, SEEK_CUR) >= 0; }

std::expected<void, std::string> OutputTarget::write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t wrote = ::write(fd(), bytes.data(), bytes.size());
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return std::unexpected("cannot write " + path_ + ": " + system_error());
    bytes.remove_prefix(static_cast<std::size_t>(wrote));
  }
  return {};
}

std::expected<void, std::string> OutputTarget::commit() {
  if (temporary_.empty()) {
    if (fd_.valid() && ::close(fd_.release()) != 0) return std::unexpected("cannot write " + path_ + ": " + system_error());
    return {};
  }
  const bool written = ::fsync(fd_.get()) == 0 && ::close(fd_.release()) == 0;
  if (!written) return std::unexpected("cannot write " + path_ + ": " + system_error());
  if (::rename(temporary_.c_str(), final_.c_str()) != 0)
    return std::unexpected("cannot move the finished output to " + path_ + ": " + system_error());
  temporary_.clear();
  return {};
}

}  // namespace velt::drive
