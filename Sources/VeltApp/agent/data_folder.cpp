#include "data_folder.h"

#include "xdg_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace velt::agent {

std::filesystem::path data_folder() {
  return xdg_folder("XDG_DATA_HOME", ".local/share") / "Velt";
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
