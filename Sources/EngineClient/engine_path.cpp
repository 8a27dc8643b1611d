#include "engine_path.h"

#include <unistd.h>

#include <filesystem>

#include "own_executable.h"

namespace velt::client {

std::string engine_path_beside(const std::string& program_dir, const std::string& fallback) {
  const std::filesystem::path beside = std::filesystem::path(program_dir) / "velt-engine";
  std::error_code error;
  if (std::filesystem::is_regular_file(beside, error) && ::access(beside.c_str(), X_OK) == 0) return beside.string();
  return fallback;
}

std::string default_engine_path() {
  const std::string program = own_executable_path("");
  if (program.empty()) return VELT_ENGINE_BUILD_PATH;
  return engine_path_beside(std::filesystem::path(program).parent_path().string(), VELT_ENGINE_BUILD_PATH);
}

}  // namespace velt::client
