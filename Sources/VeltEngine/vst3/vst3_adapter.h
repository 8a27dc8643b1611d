// VST3 bundles (.vst3): the adapter for VST3 plug-ins, loaded into this process.
//
// A bundle is a directory X.vst3/Contents/x86_64-linux/X.so (or a plain shared object named X.vst3);
// the module's entry points are ModuleEntry(dlopen handle), GetPluginFactory and, optionally,
// ModuleExit. Every host-side object the plug-in talks back to is ours (vst3/host_objects).
//
// Lifecycle as in adapter.h: empty -> loaded (listing a multi-class bundle, or instantiated) -> live
// (live_prepare .. live_stop). Threads: everything on the main thread except live_process, which runs
// on the audio thread. The editor view lives in editor_view.cpp.
#pragma once

#include <memory>

#include "adapter.h"

namespace mosk {

class Vst3Adapter : public PluginAdapter {
 public:
  struct Impl;

  Vst3Adapter();
  ~Vst3Adapter() override;
  Vst3Adapter(const Vst3Adapter&) = delete;
  Vst3Adapter& operator=(const Vst3Adapter&) = delete;

  LoadStatus load(const std::string& path, const std::string& uid) override;
  bool isMultiPlugin() const override;
  std::vector<BundlePluginRef> enumerate() const override;
  PluginIdentity identity() const override;
  AudioInfo audioInfo() const override;
  EditorInfo editorInfo() const override;
  Capabilities capabilities() const override;

  std::expected<ParameterTable, Error> parameters(const ParameterQuery& query) override;
  std::expected<ProgramCatalog, Error> programs(bool expand) override;
  std::optional<Error> live_set_parameter(const std::string& id, double normalized) override;
  std::expected<double, Error> normalized_from_text(const std::string& id, const std::string& text) override;
  std::expected<std::string, Error> text_from_normalized(const std::string& id, double normalized) override;

  std::expected<OpaqueState, Error> capture_state() override;
  std::optional<Error> restore_state(const OpaqueState& state) override;
  std::vector<PresetEntry> presets() override;
  std::optional<Error> load_preset(const std::string& preset_id) override;

  EditorAttachResult editor_attach(gui::LiveWindow* window) override;
  void editor_detach() override;

  LiveStartResult live_prepare(std::uint32_t sample_rate, std::uint32_t max_block) override;
  // Real-time: audio thread only.
  bool live_process(const float* const* inputs, float* const* outputs, std::uint32_t frames,
                    const LiveMidiEvent* events, std::uint32_t event_count) override;
  // Real-time: a processing restart (setProcessing off, then on).
  void live_reset() override;
  void live_stop() override;
  double live_latency() const override;
  bool live_latency_changed() override;
  double live_tail() const override;

  // The implementation object, for the live-processing functions and for tests.
  Impl& impl() { return *impl_; }
  const Impl& impl() const { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace mosk
