// State save and load. Holds one parameter "Level" (id 0, 0..1, default 0.5) and an 8-byte tag; its
// state is the text "VELTSTATE" followed by the level and the tag, written in several small pieces and
// read back in small pieces. Data without that header is rejected. While "Refuse Save" (id 1) is
// above 0.5, save fails. Built with MONO_PORTS it has one mono input and one mono output, and with
// CHANGES_ONLY_IN_PROCESS its flush takes no changes (they reach it only with the audio). The values
// are atomic: the audio thread applies parameter changes while the main thread saves, loads and reads
// them.
#include <atomic>

#include "simple_effects.h"

namespace {

using namespace testclap;

constexpr char kMagic[] = "VELTSTATE";

class StateKeeper final : public PassThrough {
 public:
  StateKeeper(const clap_host* host, const clap_plugin_descriptor* d) : PassThrough(host, d) {
#ifdef MONO_PORTS
    input_ports = {1};
    output_ports = {1};
#endif
  }

  clap_process_status process(const clap_process& process) override {
    apply(process.in_events);
    return PassThrough::process(process);
  }

  void apply(const clap_input_events* events) {
    for_each_param_value(events, [this](clap_id id, double value) {
      if (id == 0) level_ = value;
      if (id == 1) refuse_save_ = value;
    });
  }

  bool save(const clap_ostream* stream) const {
    if (refuse_save_ > 0.5) return false;
    const double level = level_;
    unsigned char bytes[sizeof kMagic + sizeof level];
    std::memcpy(bytes, kMagic, sizeof kMagic);
    std::memcpy(bytes + sizeof kMagic, &level, sizeof level);
    for (std::size_t at = 0; at < sizeof bytes; at += 3) {
      const std::size_t piece = sizeof bytes - at < 3 ? sizeof bytes - at : 3;
      if (stream->write(stream, bytes + at, piece) != static_cast<std::int64_t>(piece)) return false;
    }
    return stream->write(stream, bytes, 0) == 0;
  }

  bool load(const clap_istream* stream) {
    unsigned char bytes[64];
    std::size_t total = 0;
    for (;;) {
      const std::int64_t got = stream->read(stream, bytes + total, total + 5 <= sizeof bytes ? 5 : sizeof bytes - total);
      if (got < 0) return false;
      if (got == 0) break;
      total += static_cast<std::size_t>(got);
      if (total == sizeof bytes) return false;
    }
    double level = 0.0;
    if (total != sizeof kMagic + sizeof level || std::memcmp(bytes, kMagic, sizeof kMagic) != 0) return false;
    std::memcpy(&level, bytes + sizeof kMagic, sizeof level);
    level_ = level;
    return true;
  }

  const void* extension(const char* id) override;

  std::atomic<double> level_{0.5};
  std::atomic<double> refuse_save_{0.0};
};

StateKeeper* keeper(const clap_plugin* p) { return static_cast<StateKeeper*>(Plugin::self(p)); }

constexpr clap_plugin_params kParams = {
    [](const clap_plugin*) -> std::uint32_t { return 2; },
    [](const clap_plugin*, std::uint32_t index, clap_param_info* info) {
      if (index > 1) return false;
      *info = clap_param_info{};
      info->id = index;
      info->flags = param_is_automatable;
      copy_text(info->name, sizeof info->name, index == 0 ? "Level" : "Refuse Save");
      info->min_value = 0.0;
      info->max_value = 1.0;
      info->default_value = index == 0 ? 0.5 : 0.0;
      return true;
    },
    [](const clap_plugin* p, clap_id id, double* value) {
      if (id > 1) return false;
      *value = id == 0 ? keeper(p)->level_ : keeper(p)->refuse_save_;
      return true;
    },
    nullptr,
    nullptr,
    [](const clap_plugin* p, const clap_input_events* in, const clap_output_events*) {
#ifndef CHANGES_ONLY_IN_PROCESS
      keeper(p)->apply(in);
#endif
    },
};

constexpr clap_plugin_state kState = {
    [](const clap_plugin* p, const clap_ostream* stream) { return keeper(p)->save(stream); },
    [](const clap_plugin* p, const clap_istream* stream) { return keeper(p)->load(stream); },
};

const void* StateKeeper::extension(const char* id) {
  if (std::strcmp(id, ext_params) == 0) return &kParams;
  if (std::strcmp(id, ext_state) == 0) return &kState;
  return PassThrough::extension(id);
}

constexpr const char* kFeatures[] = {"audio-effect", nullptr};
constexpr clap_plugin_descriptor kDescriptor = descriptor("velt.test.state-keeper", "State Keeper", kFeatures);

}  // namespace

VELT_TEST_CLAP_ENTRY({&kDescriptor, make<StateKeeper>});
