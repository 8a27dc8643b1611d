#include "state_files.h"

#include "atomic_file.h"
#include "bounded_file.h"
#include "model_json.h"

#include <ctime>
#include <system_error>

namespace velt::app {
namespace {

namespace fs = std::filesystem;

// Kept states of many plug-ins stay far under this.
constexpr std::size_t kStateFileCap = std::size_t{256} << 20;

struct Part {
  const char* file;
  const char* what;
  Json (*write)(const AppState&);
  std::expected<void, std::string> (*read)(const Json&, AppState&);
};

constexpr Part kParts[] = {
    {"chains.json", "chains", chains_file_json, read_chains_file_json},
    {"presets.json", "presets", presets_file_json, read_presets_file_json},
    {"settings.json", "settings", settings_file_json, read_settings_file_json},
};

std::string utc_time_text() {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  ::gmtime_r(&now, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &parts);
  return text;
}

// A free name beside `file` for keeping it aside.
fs::path aside_name(const fs::path& file) {
  const std::string base = file.native() + ".unreadable-" + utc_time_text();
  fs::path name = base;
  std::error_code error;
  for (int n = 2; fs::exists(fs::symlink_status(name, error)); ++n) name = base + "-" + std::to_string(n);
  return name;
}

}  // namespace

LoadedState StateFiles::load() {
  LoadedState loaded;
  for (const Part& part : kParts) {
    const fs::path file = folder_ / part.file;
    std::error_code error;
    if (!fs::exists(fs::symlink_status(file, error))) continue;
    std::string problem;
    if (auto bytes = read_bounded_file(file, kStateFileCap); !bytes) {
      problem = bytes.error();
    } else {
      const Json json = Json::parse(*bytes, nullptr, false);
      if (json.is_discarded()) problem = "it is not valid JSON";
      else if (auto read = part.read(json, loaded.state); !read) problem = read.error();
      else continue;
    }
    const fs::path aside = aside_name(file);
    fs::rename(file, aside, error);
    if (error) {
      held_.insert(part.file);
      loaded.messages.push_back("Velt's " + std::string(part.what) + " file " + file.string() + " cannot be read (" + problem +
                                ") nor moved aside (" + error.message() + "); Velt leaves it as it is and keeps its " + part.what +
                                " only until it quits.");
    } else {
      loaded.messages.push_back("Velt's " + std::string(part.what) + " file " + file.string() + " could not be read (" + problem +
                                "); it was kept as " + aside.string() + " and Velt starts without those " + part.what + ".");
    }
  }
  for (Chain& chain : loaded.state.chains)
    for (Plugin& plugin : chain.plugins)
      if (plugin.state == LoadState::Loaded) plugin.state = LoadState::Loading;
  return loaded;
}

std::expected<void, std::string> StateFiles::save(const AppState& state) const {
  std::string failures;
  for (const Part& part : kParts) {
    if (held_.contains(part.file)) continue;
    const fs::path file = folder_ / part.file;
    const std::string text = part.write(state).dump(1, '\t', false, Json::error_handler_t::replace) + "\n";
    if (auto written = write_file_atomically(file, text); !written)
      failures += (failures.empty() ? "" : " ") + ("Velt cannot keep its " + std::string(part.what) + " in " + file.string() + ": " +
                                                   written.error() + ".");
  }
  if (!failures.empty()) return std::unexpected(failures);
  return {};
}

}  // namespace velt::app
