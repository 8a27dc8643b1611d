#include "settings.h"

#include <pwd.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>
#include <system_error>

namespace velt::mcp {
namespace {

std::string_view environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

std::string homeFolder() {
  if (const std::string_view home = environment("HOME"); !home.empty()) return std::string(home);
  if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir) return entry->pw_dir;
  return "/";
}

// A whole positive number of milliseconds from the environment, if one is set.
std::optional<std::chrono::milliseconds> millisecondsFrom(const char* name) {
  const std::string_view text = environment(name);
  long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc{} || end != text.data() + text.size() || value <= 0) return std::nullopt;
  return std::chrono::milliseconds(value);
}

// The program's own path: its first argument, made absolute and resolved. A first argument without
// a slash means the program was found through PATH, so the kernel's record of the executable is
// used instead of a name that would wrongly be taken relative to the current folder.
std::filesystem::path ownProgramPath(const char* argv0) {
  std::error_code error;
  const std::string_view given = argv0 ? argv0 : "";
  const std::filesystem::path path =
      given.find('/') != std::string_view::npos ? std::filesystem::path(given) : "/proc/self/exe";
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  if (error) return path;
  std::filesystem::path resolved = std::filesystem::canonical(absolute, error);
  return error ? absolute.lexically_normal() : resolved;
}

}  // namespace

std::string resolveSocketPath() {
  // Like every reader of the XDG folders, a relative XDG_DATA_HOME is taken as not set.
  std::string folder(environment("XDG_DATA_HOME"));
  if (!folder.starts_with('/')) folder = homeFolder() + "/.local/share";
  if (folder.back() != '/') folder += '/';
  return folder + "Velt/agent.sock";
}

Settings Settings::fromEnvironment(const char* argv0) {
  Settings settings;
  settings.socketPath = resolveSocketPath();
  settings.programPath = ownProgramPath(argv0);
  // Test-only settings: VELT_MCP_TIMEOUT_MS shortens the 30-second socket time-outs and
  // VELT_MCP_OPEN_POLL_MS the 250 ms pause between tries after opening the app, so that the tests
  // of those paths need not wait 30 or 15 seconds. Neither is meant for use outside the tests.
  if (const auto timeout = millisecondsFrom("VELT_MCP_TIMEOUT_MS")) settings.requestTimeout = *timeout;
  if (const auto interval = millisecondsFrom("VELT_MCP_OPEN_POLL_MS")) settings.openPollInterval = *interval;
  return settings;
}

}  // namespace velt::mcp
