// CLAP plug-ins (.clap bundle directories or bare module files) behind the PluginAdapter interface.
//
// Lifecycle (see adapter.h): empty -> loaded (module open; an instance unless a bundle of several
// plug-ins was opened with an empty uid) -> live (activated, between live_prepare and live_stop);
// independently, editor attached (between editor_attach and editor_detach, clap_editor.cpp).
//
// Threads: live_process runs on the engine's audio thread; everything else on the main thread (the
// thread that constructed the adapter, which runs the GLib default main loop). The plug-in may call
// the host from any thread; those callbacks only raise flags that main_tick serves.
#pragma once

#include <memory>

#include "adapter.h"

namespace mosk {

class ClapAdapter final : public PluginAdapter {
 public:
  ClapAdapter();
  ~ClapAdapter() override;
  ClapAdapter(const ClapAdapter&) = delete;
  ClapAdapter& operator=(const ClapAdapter&) = delete;

  // Module loading and identity (clap_module.cpp, clap_identity.cpp).
  LoadStatus load(const std::string& path, const std::string& uid) override;
  bool isMultiPlugin() const override;
  std::vector<BundlePluginRef> enumerate() const override;
  PluginIdentity identity() const override;
  AudioInfo audioInfo() const override;
  EditorInfo editorInfo() const override;
  Capabilities capabilities() const override;

  // Parameters (clap_params.cpp).
  std::expected<ParameterTable, Error> parameters(const ParameterQuery& query) override;
  std::expected<double, Error> normalized_from_text(const std::string& id, const std::string& text) override;
  std::expected<std::string, Error> text_from_normalized(const std::string& id, double normalized) override;

  // Host requests raised by the plug-in, served on the main thread (clap_host_callbacks.cpp).
  void main_tick() override;

  // State and presets (clap_state.cpp, clap_presets.cpp).
  std::expected<OpaqueState, Error> capture_state() override;
  std::optional<Error> restore_state(const OpaqueState& state) override;
  std::vector<PresetEntry> presets() override;
  bool discovers_presets() const override;
  std::optional<Error> load_preset(const std::string& preset_id) override;

  // Editor: not offered yet.
  EditorAttachResult editor_attach(gui::LiveWindow* window) override;
  void editor_detach() override;

  // Live processing (clap_live_main.cpp on the main thread, clap_live_process.cpp on the audio thread).
  LiveStartResult live_prepare(std::uint32_t sample_rate, std::uint32_t max_block) override;
  // Real-time: audio thread only. Allocates nothing, takes no lock, makes no system call.
  bool live_process(const float* const* inputs, float* const* outputs, std::uint32_t frames,
                    const LiveMidiEvent* events, std::uint32_t event_count) override;
  // Real-time: the plug-in's own reset.
  void live_reset() override;
  void live_stop() override;
  double live_latency() const override;
  bool live_latency_changed() override;
  double live_tail() const override;
  std::optional<Error> live_set_parameter(const std::string& id, double normalized) override;

  // The private state: the clap_host record the plug-in holds, the module, the instance and the live
  // buffers. Defined in clap_impl.h; it never moves while a module is loaded.
  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace mosk
