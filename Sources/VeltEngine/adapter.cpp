#include "adapter.h"

#include <cctype>

#include "au/au_adapter.h"
#include "clap/clap_adapter.h"
#include "vst3/vst3_adapter.h"

namespace mosk {

std::expected<ProgramCatalog, Error> PluginAdapter::programs(bool) { return ProgramCatalog{}; }

namespace {

bool ends_with(const std::string& s, std::string_view tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

std::expected<std::unique_ptr<PluginAdapter>, Error> make_adapter(const std::string& path) {
  std::string lowered = path;
  for (char& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  while (lowered.size() >= 2 && lowered.back() == '/') lowered.pop_back();

  if (ends_with(lowered, ".clap")) return std::make_unique<ClapAdapter>();
  if (ends_with(lowered, ".vst3")) return std::make_unique<Vst3Adapter>();
  if (ends_with(lowered, ".component")) return std::make_unique<AuAdapter>();
  return std::unexpected(make_error(ExitCode::UNSUPPORTED_FORMAT,
                                    "Cannot detect the plugin format from '" + path + "'.",
                                    "Recognized extensions: .clap (CLAP), .vst3 (VST3), .component (AU)."));
}

}  // namespace mosk
