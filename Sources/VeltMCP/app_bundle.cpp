#include "app_bundle.h"

#include "property_list.h"
#include "spawn_process.h"
#include "unique_fd.h"

#include <fcntl.h>

#include <cerrno>
#include <cstring>

namespace velt::mcp {

std::optional<std::filesystem::path> enclosingAppBundle(const std::filesystem::path& programPath) {
  const std::filesystem::path bundle = programPath.parent_path().parent_path().parent_path();
  if (bundle.extension() != ".app") return std::nullopt;
  return bundle;
}

std::expected<void, std::string> launchApp(const std::filesystem::path& bundle) {
  const auto name = bundle_executable_name(bundle);
  if (!name) return std::unexpected(name.error());
  const std::string executable = (bundle / "Contents" / "MacOS" / *name).string();

  const UniqueFd null(open("/dev/null", O_RDWR | O_CLOEXEC));
  if (!null.valid()) return std::unexpected(std::string(std::strerror(errno)));
  SpawnOptions options;
  options.descriptors = {{null.get(), 0}, {null.get(), 1}, {null.get(), 2}};
  return spawn_detached(executable, options);
}

}  // namespace velt::mcp
