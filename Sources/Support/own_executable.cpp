#include "own_executable.h"

#include <filesystem>
#include <system_error>

namespace velt {

std::string own_executable_path(const std::string& fallback) {
  std::error_code error;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
  return error || exe.empty() ? fallback : exe.string();
}

}  // namespace velt
