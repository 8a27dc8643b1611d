#include "connection_mover.h"

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>

#include <nlohmann/json.hpp>

#include "bounded_file.h"
#include "diagnostics.h"

namespace velt::app {
namespace {

using Json = nlohmann::json;

// jack_get_ports and friends answer a null-ended array the caller frees with jack_free.
std::vector<std::string> port_list(const char** ports) {
  std::vector<std::string> names;
  for (const char** p = ports; p && *p; ++p) names.emplace_back(*p);
  if (ports) jack_free(ports);
  return names;
}

std::string client_of(const std::string& port) { return port.substr(0, port.find(':')); }

bool connect_ports(jack_client_t* client, const std::string& from, const std::string& to) {
  const int result = jack_connect(client, from.c_str(), to.c_str());
  return result == 0 || result == EEXIST;
}

// The playback ports a chain's output names: every physical playback port, or those of one device.
// Their order gives the channel: even left, odd right.
std::vector<std::string> playback_ports(jack_client_t* client, const std::string& output) {
  std::vector<std::string> ports = port_list(
      jack_get_ports(client, nullptr, JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput | JackPortIsPhysical));
  if (output != kAllOutputs) std::erase_if(ports, [&](const std::string& p) { return client_of(p) != output; });
  return ports;
}

}  // namespace

std::vector<MovedConnection> read_moved_record(const std::filesystem::path& path) {
  std::vector<MovedConnection> moved;
  auto text = read_bounded_file(path);
  if (!text) return moved;
  const Json record = Json::parse(*text, nullptr, false);
  if (!record.is_object() || !record.contains("moved") || !record["moved"].is_array()) return moved;
  for (const Json& entry : record["moved"]) {
    if (entry.is_object() && entry.value("from", Json()).is_string() && entry.value("to", Json()).is_string())
      moved.push_back({entry["from"].get<std::string>(), entry["to"].get<std::string>()});
  }
  return moved;
}

void write_moved_record(const std::filesystem::path& path, const std::vector<MovedConnection>& moved) {
  std::error_code error;
  if (moved.empty()) {
    std::filesystem::remove(path, error);
    return;
  }
  Json entries = Json::array();
  for (const auto& m : moved) entries.push_back({{"from", m.from}, {"to", m.to}});
  const std::filesystem::path temporary = path.string() + ".new";
  {
    std::ofstream out(temporary, std::ios::trunc);
    out << Json{{"moved", entries}}.dump() << "\n";
    if (!out.flush()) {
      diagnose("cannot write " + temporary.string() + ": moved connections may not be put back after a crash");
      return;
    }
  }
  std::filesystem::rename(temporary, path, error);
  if (error) diagnose("cannot replace " + path.string() + ": " + error.message());
}

void ConnectionMover::restore_recorded(jack_client_t* client) {
  for (const MovedConnection& m : read_moved_record(record_)) {
    if (std::ranges::find(moved_, m) == moved_.end()) moved_.push_back(m);
  }
  restore(client);
}

std::size_t ConnectionMover::take(const JackClient& velt, const std::vector<LiveChain>& chains) {
  jack_client_t* client = velt.handle();
  const std::string own = velt.name();
  const LiveChain* all_apps = nullptr;
  std::map<std::string, const LiveChain*> by_app;
  for (const LiveChain& chain : chains) {
    if (chain.input == kAllApps) all_apps = &chain;
    else by_app[chain.input] = &chain;
  }
  if (chains.empty()) return 0;
  const std::vector<std::string> playback = playback_ports(client, chains.front().output);
  const auto outputs = velt.output_ports();
  for (std::size_t i = 0; i < playback.size(); ++i) connect_ports(client, outputs[i % 2], playback[i]);

  // Each app's output ports in order: the first left, the second right, a single one to both.
  std::map<std::string, std::vector<std::string>> apps;
  for (const std::string& port : port_list(jack_get_ports(client, nullptr, JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput))) {
    jack_port_t* handle = jack_port_by_name(client, port.c_str());
    if (!handle || (jack_port_flags(handle) & JackPortIsPhysical) || client_of(port) == own) continue;
    apps[client_of(port)].push_back(port);
  }
  std::size_t moved_now = 0;
  for (const auto& [app, ports] : apps) {
    auto named = by_app.find(app);
    const LiveChain* chain = named != by_app.end() ? named->second : all_apps;
    if (!chain) continue;
    const auto inputs = velt.input_ports(chain->source);
    for (std::size_t i = 0; i < ports.size(); ++i) {
      jack_port_t* handle = jack_port_by_name(client, ports[i].c_str());
      for (const std::string& to : port_list(jack_port_get_all_connections(client, handle))) {
        jack_port_t* target = jack_port_by_name(client, to.c_str());
        if (!target || !(jack_port_flags(target) & JackPortIsPhysical)) continue;  // not a playback port
        if (jack_disconnect(client, ports[i].c_str(), to.c_str()) != 0) continue;
        const MovedConnection m{ports[i], to};
        if (std::ranges::find(moved_, m) == moved_.end()) moved_.push_back(m);
        ++moved_now;
      }
      if (ports.size() == 1) {
        connect_ports(client, ports[i], inputs[0]);
        connect_ports(client, ports[i], inputs[1]);
      } else {
        connect_ports(client, ports[i], inputs[i % 2]);
      }
    }
  }
  if (moved_now) save();
  return moved_now;
}

void ConnectionMover::restore(jack_client_t* client) {
  for (const MovedConnection& m : moved_) {
    if (jack_port_by_name(client, m.from.c_str()) && jack_port_by_name(client, m.to.c_str()))
      connect_ports(client, m.from, m.to);
  }
  moved_.clear();
  save();
}

}  // namespace velt::app
