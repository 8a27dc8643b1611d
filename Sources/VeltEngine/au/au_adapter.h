// Audio Unit version 2 plug-ins (.component bundles) behind the PluginAdapter interface, hosted
// through the Audio Unit stand-in (Sources/AudioUnitStandIn).
//
// Lifecycle (see adapter.h): empty -> loaded (bundle read; an instance unless a bundle of several
// components was opened with an empty uid) -> live (initialized, between live_prepare and live_stop).
// The editor view cannot be attached yet: this build has no editor windows.
//
// Threads: live_process (and the input callback the unit calls from inside it) runs on the engine's
// audio thread; everything else on the main thread. The unit may announce a latency change from any
// thread; the listener only raises a flag.
#pragma once

#include <memory>

#include "adapter.h"

namespace mosk {

class AuAdapter final : public PluginAdapter {
 public:
  AuAdapter();
  ~AuAdapter() override;
  AuAdapter(const AuAdapter&) = delete;
  AuAdapter& operator=(const AuAdapter&) = delete;

  // Bundle loading and identity (au_loading.cpp, au_identity.cpp).
  LoadStatus load(const std::string& path, const std::string& uid) override;
  bool isMultiPlugin() const override;
  std::vector<BundlePluginRef> enumerate() const override;
  PluginIdentity identity() const override;
  AudioInfo audioInfo() const override;
  EditorInfo editorInfo() const override;
  Capabilities capabilities() const override;

  // Parameters (au_params.cpp).
  std::expected<ParameterTable, Error> parameters(const ParameterQuery& query) override;
  std::optional<Error> live_set_parameter(const std::string& id, double normalized) override;
  std::expected<double, Error> normalized_from_text(const std::string& id, const std::string& text) override;
  std::expected<std::string, Error> text_from_normalized(const std::string& id, double normalized) override;

  // State and presets (au_state.cpp).
  std::expected<OpaqueState, Error> capture_state() override;
  std::optional<Error> restore_state(const OpaqueState& state) override;
  std::vector<PresetEntry> presets() override;
  std::optional<Error> load_preset(const std::string& preset_id) override;

  // Editor view (au_editor.cpp).
  EditorAttachResult editor_attach(gui::LiveWindow* window) override;
  void editor_detach() override;

  // Live processing (au_live_main.cpp on the main thread, au_live_process.cpp on the audio thread).
  LiveStartResult live_prepare(std::uint32_t sample_rate, std::uint32_t max_block) override;
  // Real-time: audio thread only. Allocates nothing, takes no lock.
  bool live_process(const float* const* inputs, float* const* outputs, std::uint32_t frames,
                    const LiveMidiEvent* events, std::uint32_t event_count) override;
  // Real-time: audio thread only. The unit's reset (global scope).
  void live_reset() override;
  void live_stop() override;
  double live_latency() const override;
  bool live_latency_changed() override;
  double live_tail() const override;

  // The private state: bundle, entries, instance and live buffers. Defined in au_impl.h.
  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace mosk
