// An adapter for a format this build cannot host: every load fails with the given message, every
// query answers empty. Keeps the factory honest for formats whose adapter is not available.
#pragma once

#include <string>
#include <utility>

#include "adapter.h"

namespace mosk {

class UnloadableAdapter : public PluginAdapter {
 public:
  explicit UnloadableAdapter(std::string message) : message_(std::move(message)) {}

  LoadStatus load(const std::string&, const std::string&) override {
    LoadStatus s;
    s.error = make_error(ExitCode::UNSUPPORTED_FORMAT, message_);
    return s;
  }
  bool isMultiPlugin() const override { return false; }
  std::vector<BundlePluginRef> enumerate() const override { return {}; }
  PluginIdentity identity() const override { return {}; }
  AudioInfo audioInfo() const override { return {}; }
  EditorInfo editorInfo() const override { return {}; }
  Capabilities capabilities() const override { return {}; }
  std::expected<ParameterTable, Error> parameters(const ParameterQuery&) override { return std::unexpected(notLoaded()); }
  std::optional<Error> live_set_parameter(const std::string&, double) override { return notLoaded(); }
  std::expected<double, Error> normalized_from_text(const std::string&, const std::string&) override {
    return std::unexpected(notLoaded());
  }
  std::expected<std::string, Error> text_from_normalized(const std::string&, double) override {
    return std::unexpected(notLoaded());
  }
  std::expected<OpaqueState, Error> capture_state() override { return std::unexpected(notLoaded()); }
  std::optional<Error> restore_state(const OpaqueState&) override { return notLoaded(); }
  std::vector<PresetEntry> presets() override { return {}; }
  std::optional<Error> load_preset(const std::string&) override { return notLoaded(); }
  EditorAttachResult editor_attach(gui::LiveWindow*) override {
    EditorAttachResult r;
    r.error = notLoaded();
    return r;
  }
  void editor_detach() override {}
  LiveStartResult live_prepare(std::uint32_t, std::uint32_t) override {
    LiveStartResult r;
    r.error = notLoaded();
    return r;
  }
  bool live_process(const float* const*, float* const*, std::uint32_t, const LiveMidiEvent*, std::uint32_t) override {
    return false;
  }
  void live_stop() override {}
  double live_latency() const override { return 0.0; }
  bool live_latency_changed() override { return false; }

 private:
  Error notLoaded() const { return make_error(ExitCode::PLUGIN_LOAD_FAILED, "The plug-in is not loaded."); }
  std::string message_;
};

}  // namespace mosk
