#include "plugin_scan.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "interruption.h"
#include "kept_scan.h"

namespace velt::drive {
namespace {

// "scanning plug-ins... 12 s" on standard error while it is a terminal; the line is cleared at the end.
class WorkingLine {
 public:
  WorkingLine() : enabled_(::isatty(STDERR_FILENO) == 1), start_(std::chrono::steady_clock::now()) {}
  ~WorkingLine() {
    if (enabled_) std::fputs("\r\033[K", stderr);
  }
  void update() {
    if (!enabled_) return;
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start_).count();
    std::fprintf(stderr, "\rscanning plug-ins... %lld s", static_cast<long long>(seconds));
    std::fflush(stderr);
  }

 private:
  bool enabled_;
  std::chrono::steady_clock::time_point start_;
};

// Asks `engine` to scan and returns the "plugins" array of its answer.
std::expected<Json, std::string> scan_engine(EngineProcess& engine) {
  if (!engine.send({{"cmd", "scan"}})) return std::unexpected(std::string("the engine does not take commands"));
  WorkingLine working;
  for (;;) {
    if (interruption()) return std::unexpected(interrupted_text());
    working.update();
    auto event = engine.next_event(Millis(250));
    if (!event) {
      if (auto status = engine.wait_exit(Millis(0)))
        return std::unexpected("the engine ended with status " + std::to_string(*status) + " during the scan");
      continue;
    }
    const std::string kind = event->value("event", "");
    if (kind == "scan-result") return event->value("plugins", Json::array());
    if (kind == "error" && event->value("what", "") == "scan") return std::unexpected(event->value("message", ""));
  }
}

}  // namespace

std::string kept_scan_file() {
  const char* cache = std::getenv("XDG_CACHE_HOME");
  const char* home = std::getenv("HOME");
  std::filesystem::path folder;
  if (cache && cache[0] == '/') folder = cache;  // a relative one counts as unset
  else if (home && *home) folder = std::filesystem::path(home) / ".cache";
  else return "";
  return (folder / "velt-drive" / "plugins.json").string();
}

std::expected<Json, std::string> scan_installed(EngineProcess& engine) {
  const std::string file = kept_scan_file();
  if (!file.empty()) {
    // A kept scan that cannot be read is moved aside by the loader, and the plug-ins scanned anew.
    auto kept = agent::load_kept_scan(file);
    if (kept && *kept && (*kept)->fingerprint == agent::plugin_folders_fingerprint(agent::plugin_folders()))
      return agent::scan_entries_to_json((*kept)->plugins);
  }
  return rescan_installed(engine);
}

std::expected<Json, std::string> rescan_installed(EngineProcess& engine) {
  // The fingerprint is taken before the scan: a folder that changes while it runs is scanned again next time.
  const std::string fingerprint = agent::plugin_folders_fingerprint(agent::plugin_folders());
  auto plugins = scan_engine(engine);
  if (!plugins) return plugins;
  if (const std::string file = kept_scan_file(); !file.empty()) {
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(file).parent_path(), error);
    (void)agent::save_kept_scan(file, {fingerprint, agent::scan_entries_from_json(*plugins)});  // a cache: it may fail
  }
  return plugins;
}

bool names_a_scanned_plugin(const PluginRef& plugin) {
  std::error_code error;
  return plugin.uid.empty() && plugin.path.find('/') == std::string::npos && !std::filesystem::exists(plugin.path, error);
}

std::expected<PluginRef, std::string> plugin_named(const Json& plugins, const std::string& name) {
  std::vector<PluginRef> found;
  for (const Json& plugin : plugins)
    if (plugin.value("name", "") == name) found.push_back({plugin.value("path", ""), plugin.value("uid", "")});
  if (found.size() == 1) return found.front();
  if (found.empty())
    return std::unexpected("no such file, and no installed plug-in is named \"" + name + "\" (velt-drive scan lists them)");
  std::string choices;
  for (const PluginRef& plugin : found) choices += "\n  " + plugin.path + "#" + plugin.uid;
  return std::unexpected("several installed plug-ins are named \"" + name + "\"; name one as PATH#UID:" + choices);
}

}  // namespace velt::drive
