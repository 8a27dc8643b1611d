#include "data_folder.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <system_error>

namespace velt::agent {
namespace {

std::string_view environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

std::filesystem::path home_folder() {
  if (const std::string_view home = environment("HOME"); !home.empty()) return std::string(home);
  if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir) return entry->pw_dir;
  return "/";
}

}  // namespace

std::filesystem::path data_folder() {
  const std::string_view xdg = environment("XDG_DATA_HOME");
  const std::filesystem::path base = xdg.starts_with('/') ? std::filesystem::path(xdg) : home_folder() / ".local/share";
  return base / "Velt";
}

std::filesystem::path agent_socket_path(const std::filesystem::path& folder) { return folder / "agent.sock"; }

std::expected<void, std::string> prepare_private_folder(const std::filesystem::path& folder) {
  std::error_code error;
  if (folder.has_parent_path()) std::filesystem::create_directories(folder.parent_path(), error);
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
    return std::unexpected("Velt cannot make its folder " + folder.string() + ": " + std::strerror(errno) + ".");
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0)
    return std::unexpected("Velt cannot reach its folder " + folder.string() + ": " + std::strerror(errno) + ".");
  if (!S_ISDIR(info.st_mode))
    return std::unexpected(folder.string() + " is not a folder; move it away so that Velt can make its folder there.");
  if (info.st_uid != ::geteuid())
    return std::unexpected(folder.string() + " belongs to another user; Velt keeps its files only in a folder of its own user.");
  if ((info.st_mode & 07777) != 0700 && ::chmod(folder.c_str(), 0700) != 0)
    return std::unexpected("Velt cannot make its folder " + folder.string() + " private: " + std::strerror(errno) + ".");
  return {};
}

}  // namespace velt::agent
