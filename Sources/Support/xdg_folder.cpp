#include "xdg_folder.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>

namespace velt {
namespace {

std::string_view environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace

std::filesystem::path home_folder() {
  if (const std::string_view home = environment("HOME"); !home.empty()) return std::string(home);
  if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir) return entry->pw_dir;
  return "/";
}

std::filesystem::path xdg_folder(const char* variable, const char* under_home) {
  const std::string_view value = environment(variable);
  return value.starts_with('/') ? std::filesystem::path(value) : home_folder() / under_home;
}

}  // namespace velt
