#include "plugin_scan.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "interruption.h"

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

}  // namespace

std::expected<Json, std::string> scan_installed(EngineProcess& engine) {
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
