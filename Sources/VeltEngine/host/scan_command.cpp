#include "host/scan_command.h"

#include <utility>

#include "platform/event_loop.h"
#include "scanner/scan_all.h"

namespace velt::engine {
namespace {

Json plugins_array(const std::vector<ScannedPlugin>& records) {
  Json plugins = Json::array();
  for (const ScannedPlugin& record : records) {
    plugins.push_back({{"format", wire_text(record.format)},
                       {"path", wire_text(record.path)},
                       {"uid", wire_text(record.uid)},
                       {"name", wire_text(record.name)},
                       {"vendor", wire_text(record.vendor)},
                       {"category", wire_text(record.category)},
                       {"discoversPresets", record.discoversPresets}});
  }
  return plugins;
}

}  // namespace

void cmdScan(Host& host, const Json&) {
  if (host.scanning) return host.channel.sendError("scan", -1, "scan already running");
  host.scanning = true;
  // The posted result finds the Host only while this token lives; a Host that is gone meanwhile is
  // not touched.
  host.scan_token = std::make_shared<int>(0);
  std::weak_ptr<int> token = host.scan_token;
  Host* const owner = &host;
  host.scan_thread = std::jthread([exe_path = host.exe_path, token, owner](std::stop_token stop) {
    std::vector<ScannedPlugin> records = scan_all(exe_path, stop);
    if (stop.stop_requested()) return;
    Json plugins = plugins_array(records);
    platform::post_to_main([token, owner, plugins = std::move(plugins)]() mutable {
      if (token.expired()) return;
      owner->scanning = false;
      owner->channel.sendEvent({{"event", "scan-result"}, {"plugins", std::move(plugins)}});
    });
  });
}

void stopScan(Host& host) {
  host.scan_token.reset();
  if (host.scan_thread.joinable()) {
    host.scan_thread.request_stop();
    host.scan_thread.join();
  }
  host.scanning = false;
}

}  // namespace velt::engine
