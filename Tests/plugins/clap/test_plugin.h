// Boilerplate shared by the in-tree CLAP test plug-ins: a C++ base class behind the clap_plugin
// function table, the audio-ports extension from a list of port channel counts, and a macro that
// exports clap_entry with a factory over a fixed list of plug-ins.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <span>
#include <vector>

#include "clap/clap_abi.h"

namespace testclap {

using namespace mosk::clap;

class Plugin {
 public:
  Plugin(const clap_host* host, const clap_plugin_descriptor* descriptor) : host_(host) {
    plugin_.desc = descriptor;
    plugin_.plugin_data = this;
    plugin_.init = [](const clap_plugin* p) { return self(p)->init(); };
    plugin_.destroy = [](const clap_plugin* p) { delete self(p); };
    plugin_.activate = [](const clap_plugin* p, double rate, std::uint32_t min_frames, std::uint32_t max_frames) {
      return self(p)->activate(rate, min_frames, max_frames);
    };
    plugin_.deactivate = [](const clap_plugin* p) { self(p)->deactivate(); };
    plugin_.start_processing = [](const clap_plugin* p) { return self(p)->startProcessing(); };
    plugin_.stop_processing = [](const clap_plugin* p) { self(p)->stopProcessing(); };
    plugin_.reset = [](const clap_plugin* p) { self(p)->reset(); };
    plugin_.process = [](const clap_plugin* p, const clap_process* process) { return self(p)->process(*process); };
    plugin_.get_extension = [](const clap_plugin* p, const char* id) { return self(p)->extension(id); };
    plugin_.on_main_thread = [](const clap_plugin* p) { self(p)->onMainThread(); };
  }
  virtual ~Plugin() = default;

  const clap_plugin* clap() const { return &plugin_; }

  virtual bool init() { return true; }
  virtual bool activate(double, std::uint32_t, std::uint32_t) { return true; }
  virtual void deactivate() {}
  virtual bool startProcessing() { return true; }
  virtual void stopProcessing() {}
  virtual void reset() {}
  virtual clap_process_status process(const clap_process& process) = 0;
  virtual void onMainThread() {}

  // Answers "clap.audio-ports" from input_ports / output_ports; override to add more.
  virtual const void* extension(const char* id) {
    if (std::strcmp(id, ext_audio_ports) == 0) return &kAudioPorts;
    return nullptr;
  }

  static Plugin* self(const clap_plugin* plugin) { return static_cast<Plugin*>(plugin->plugin_data); }

 protected:
  // Channel counts of the audio ports, in port order. Main stereo in and out by default.
  std::vector<std::uint32_t> input_ports{2};
  std::vector<std::uint32_t> output_ports{2};
  const clap_host* host_;

  template <class Table>
  const Table* hostExtension(const char* id) const {
    return host_->get_extension ? static_cast<const Table*>(host_->get_extension(host_, id)) : nullptr;
  }

 private:
  static std::uint32_t portCount(const clap_plugin* p, bool is_input) {
    const Plugin* plugin = self(p);
    return static_cast<std::uint32_t>((is_input ? plugin->input_ports : plugin->output_ports).size());
  }
  static bool portInfo(const clap_plugin* p, std::uint32_t index, bool is_input, clap_audio_port_info* info) {
    const Plugin* plugin = self(p);
    const auto& ports = is_input ? plugin->input_ports : plugin->output_ports;
    if (index >= ports.size()) return false;
    *info = clap_audio_port_info{};
    info->id = index;
    std::snprintf(info->name, sizeof info->name, "%s %u", is_input ? "in" : "out", index);
    info->flags = index == 0 ? std::uint32_t{audio_port_is_main} : 0u;
    info->channel_count = ports[index];
    info->port_type = ports[index] == 2 ? port_stereo : (ports[index] == 1 ? port_mono : nullptr);
    info->in_place_pair = invalid_id;
    return true;
  }
  static constexpr clap_plugin_audio_ports kAudioPorts = {portCount, portInfo};

  clap_plugin plugin_{};
};

// One plug-in of a module's factory. A descriptor with a null id is listed by the factory all the same.
struct Registration {
  const clap_plugin_descriptor* descriptor;
  Plugin* (*create)(const clap_host* host, const clap_plugin_descriptor* descriptor);
};

template <class P>
Plugin* make(const clap_host* host, const clap_plugin_descriptor* descriptor) {
  return new P(host, descriptor);
}

constexpr clap_plugin_descriptor descriptor(const char* id, const char* name, const char* const* features) {
  return clap_plugin_descriptor{host_clap_version, id, name, "Velt Tests", "", "", "", "1.0.0", "", features};
}

inline std::span<const Registration>& registrations() {
  static std::span<const Registration> list;
  return list;
}

inline std::uint32_t factory_count(const clap_plugin_factory*) {
  return static_cast<std::uint32_t>(registrations().size());
}

inline const clap_plugin_descriptor* factory_descriptor(const clap_plugin_factory*, std::uint32_t index) {
  return index < registrations().size() ? registrations()[index].descriptor : nullptr;
}

inline const clap_plugin* factory_create(const clap_plugin_factory*, const clap_host* host, const char* id) {
  if (!id) return nullptr;
  for (const Registration& r : registrations()) {
    if (r.descriptor && r.descriptor->id && std::strcmp(r.descriptor->id, id) == 0 && r.create) {
      return r.create(host, r.descriptor)->clap();
    }
  }
  return nullptr;
}

inline constexpr clap_plugin_factory kFactory = {factory_count, factory_descriptor, factory_create};

// Extra factories a module offers besides the plug-in factory (for example preset discovery).
using FactoryLookup = const void* (*)(const char* id);

inline FactoryLookup& extra_factory_lookup() {
  static FactoryLookup lookup = nullptr;
  return lookup;
}

inline const void* entry_get_factory(const char* id) {
  if (std::strcmp(id, plugin_factory_id) == 0) return &kFactory;
  if (FactoryLookup lookup = extra_factory_lookup()) return lookup(id);
  return nullptr;
}

inline bool entry_init(const char*) { return true; }
inline void entry_deinit() {}

// Copies a string into a plug-in's fixed text field.
inline void copy_text(char* out, std::size_t size, const char* text) { std::snprintf(out, size, "%s", text); }

// Calls `take(param_id, value)` for every core parameter-value event of an input event list.
template <typename Take>
void for_each_param_value(const clap_input_events* events, Take&& take) {
  if (!events) return;
  for (std::uint32_t i = 0; i < events->size(events); ++i) {
    const clap_event_header* header = events->get(events, i);
    if (header->space_id != core_event_space_id || header->type != event_param_value) continue;
    const auto* event = reinterpret_cast<const clap_event_param_value*>(header);
    take(event->param_id, event->value);
  }
}

}  // namespace testclap

#define VELT_CLAP_EXPORT extern "C" __attribute__((visibility("default")))

// Exports clap_entry with a factory over the given Registration records.
#define VELT_TEST_CLAP_ENTRY(...)                                                                       \
  namespace {                                                                                          \
  const testclap::Registration kRegistrations[] = {__VA_ARGS__};                                       \
  const bool kRegistered = (testclap::registrations() = kRegistrations, true);                         \
  }                                                                                                    \
  VELT_CLAP_EXPORT const mosk::clap::clap_plugin_entry clap_entry = {                                  \
      mosk::clap::host_clap_version, testclap::entry_init, testclap::entry_deinit, testclap::entry_get_factory}
