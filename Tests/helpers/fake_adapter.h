// A scripted PluginAdapter for the command logic: each test sets the parameter table, how the
// "plug-in" reads and writes text, and what its state and preset calls do, then checks the calls the
// command made. Only the command logic is proved with it; real plug-ins are proved elsewhere.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "adapter.h"
#include "adapter_support/param_helpers.h"

namespace velt_test {

using namespace mosk;

inline ParamInfo make_param(std::string id, std::string name) {
  ParamInfo p;
  p.id = std::move(id);
  p.name = std::move(name);
  p.automatable = true;
  p.min_text = "0";
  p.max_text = "1";
  return p;
}

class FakeAdapter : public PluginAdapter {
 public:
  // Parameters and their behaviour.
  std::expected<ParameterTable, Error> table = ParameterTable{};
  std::function<std::expected<double, Error>(const std::string&, const std::string&)> read_text =
      [](const std::string&, const std::string&) -> std::expected<double, Error> {
    return std::unexpected(make_error(ExitCode::PARAMETER_NOT_FOUND, "The plug-in cannot read that text."));
  };
  std::function<std::expected<std::string, Error>(const std::string&, double)> write_text =
      [](const std::string&, double value) -> std::expected<std::string, Error> { return "at " + fmt_norm(value); };
  std::optional<Error> set_failure;
  std::vector<std::pair<std::string, double>> sets;

  // State and presets.
  OpaqueState state;
  std::optional<Error> capture_failure;
  std::optional<Error> restore_failure;
  int restores = 0;
  std::vector<PresetEntry> preset_list;
  std::vector<std::string> loaded_presets;

  void set_params(std::vector<ParamInfo> params) {
    ParameterTable t;
    t.total = params.size();
    t.params = std::move(params);
    table = std::move(t);
  }

  LoadStatus load(const std::string&, const std::string&) override { return LoadStatus{true, {}}; }
  bool isMultiPlugin() const override { return false; }
  std::vector<BundlePluginRef> enumerate() const override { return {}; }
  PluginIdentity identity() const override { return {}; }
  AudioInfo audioInfo() const override { return {}; }
  EditorInfo editorInfo() const override { return {}; }
  Capabilities capabilities() const override { return {}; }

  std::expected<ParameterTable, Error> parameters(const ParameterQuery& query) override {
    last_query = query;
    return table;
  }
  std::optional<Error> live_set_parameter(const std::string& id, double normalized) override {
    if (set_failure) return set_failure;
    sets.emplace_back(id, normalized);
    return std::nullopt;
  }
  std::expected<double, Error> normalized_from_text(const std::string& id, const std::string& text) override {
    return read_text(id, text);
  }
  std::expected<std::string, Error> text_from_normalized(const std::string& id, double normalized) override {
    return write_text(id, normalized);
  }

  std::expected<OpaqueState, Error> capture_state() override {
    if (capture_failure) return std::unexpected(*capture_failure);
    return state;
  }
  std::optional<Error> restore_state(const OpaqueState& restored) override {
    ++restores;
    if (restore_failure) return restore_failure;
    state = restored;
    return std::nullopt;
  }
  std::vector<PresetEntry> presets() override { return preset_list; }
  std::optional<Error> load_preset(const std::string& preset_id) override {
    for (const auto& p : preset_list) {
      if (p.id == preset_id) {
        loaded_presets.push_back(preset_id);
        return std::nullopt;
      }
    }
    return make_error(ExitCode::PLUGIN_STATE_FAILED, "Unknown preset.");
  }

  EditorAttachResult editor_attach(gui::LiveWindow*) override { return {}; }
  void editor_detach() override {}
  LiveStartResult live_prepare(std::uint32_t, std::uint32_t) override { return {}; }
  bool live_process(const float* const*, float* const*, std::uint32_t, const LiveMidiEvent*, std::uint32_t) override {
    return false;
  }
  void live_stop() override {}
  double live_latency() const override { return 0.0; }
  bool live_latency_changed() override { return false; }

  ParameterQuery last_query;
};

}  // namespace velt_test
