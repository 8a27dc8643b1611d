#include "exception_guard.h"

#include <exception>
#include <string>
#include <utility>

namespace mosk {

namespace {

// Main thread, inside a catch block: the Error of a call the plug-in left by an exception.
Error thrown_error(ExitCode code, const char* call) {
  std::string what = "an unknown exception";
  try {
    throw;
  } catch (const std::exception& e) {
    what = e.what();
  } catch (...) {
  }
  return make_error(code, std::string("Plugin threw out of ") + call + ": " + what + ".");
}

// Main thread: fn(), or fallback when it throws.
template <typename Fn, typename Result>
Result or_fallback(Fn&& fn, Result fallback) {
  try {
    return fn();
  } catch (...) {
    return fallback;
  }
}

// Main thread: fn(), or the thrown Error as an unexpected result.
template <typename T, typename Fn>
std::expected<T, Error> or_unexpected(ExitCode code, const char* call, Fn&& fn) {
  try {
    return fn();
  } catch (...) {
    return std::unexpected(thrown_error(code, call));
  }
}

// Main thread: fn(), or the thrown Error.
template <typename Fn>
std::optional<Error> or_error(ExitCode code, const char* call, Fn&& fn) {
  try {
    return fn();
  } catch (...) {
    return thrown_error(code, call);
  }
}

// Main thread: fn(), or a failed ok-flag record holding the thrown Error.
template <typename Record, typename Fn>
Record or_failed(ExitCode code, const char* call, Fn&& fn) {
  try {
    return fn();
  } catch (...) {
    Record failed;
    failed.error = thrown_error(code, call);
    return failed;
  }
}

class ExceptionGuard final : public PluginAdapter {
 public:
  explicit ExceptionGuard(std::unique_ptr<PluginAdapter> inner) : inner_(std::move(inner)) {}

  LoadStatus load(const std::string& path, const std::string& uid) override {
    return or_failed<LoadStatus>(ExitCode::PLUGIN_LOAD_FAILED, "loading", [&] { return inner_->load(path, uid); });
  }
  bool isMultiPlugin() const override { return or_fallback([&] { return inner_->isMultiPlugin(); }, false); }
  std::vector<BundlePluginRef> enumerate() const override {
    return or_fallback([&] { return inner_->enumerate(); }, std::vector<BundlePluginRef>{});
  }
  PluginIdentity identity() const override {
    return or_fallback([&] { return inner_->identity(); }, PluginIdentity{});
  }
  AudioInfo audioInfo() const override { return or_fallback([&] { return inner_->audioInfo(); }, AudioInfo{}); }
  EditorInfo editorInfo() const override { return or_fallback([&] { return inner_->editorInfo(); }, EditorInfo{}); }
  Capabilities capabilities() const override {
    return or_fallback([&] { return inner_->capabilities(); }, Capabilities{});
  }

  std::expected<ParameterTable, Error> parameters(const ParameterQuery& query) override {
    return or_unexpected<ParameterTable>(ExitCode::PARAMETER_NOT_FOUND, "listing parameters",
                                         [&] { return inner_->parameters(query); });
  }
  std::expected<ProgramCatalog, Error> programs(bool expand) override {
    return or_unexpected<ProgramCatalog>(ExitCode::PLUGIN_STATE_FAILED, "listing programs",
                                         [&] { return inner_->programs(expand); });
  }
  std::optional<Error> live_set_parameter(const std::string& id, double normalized) override {
    return or_error(ExitCode::PARAMETER_NOT_FOUND, "setting a parameter",
                    [&] { return inner_->live_set_parameter(id, normalized); });
  }
  std::expected<double, Error> normalized_from_text(const std::string& id, const std::string& text) override {
    return or_unexpected<double>(ExitCode::PARAMETER_NOT_FOUND, "reading a parameter text",
                                 [&] { return inner_->normalized_from_text(id, text); });
  }
  std::expected<std::string, Error> text_from_normalized(const std::string& id, double normalized) override {
    return or_unexpected<std::string>(ExitCode::PARAMETER_NOT_FOUND, "writing a parameter text",
                                      [&] { return inner_->text_from_normalized(id, normalized); });
  }
  void main_tick() override { call_shielded([&] { inner_->main_tick(); }); }

  std::expected<OpaqueState, Error> capture_state() override {
    return or_unexpected<OpaqueState>(ExitCode::PLUGIN_STATE_FAILED, "saving its state",
                                      [&] { return inner_->capture_state(); });
  }
  std::optional<Error> restore_state(const OpaqueState& state) override {
    return or_error(ExitCode::PLUGIN_STATE_FAILED, "restoring its state", [&] { return inner_->restore_state(state); });
  }
  std::vector<PresetEntry> presets() override {
    return or_fallback([&] { return inner_->presets(); }, std::vector<PresetEntry>{});
  }
  bool discovers_presets() const override { return or_fallback([&] { return inner_->discovers_presets(); }, false); }
  std::optional<Error> load_preset(const std::string& preset_id) override {
    return or_error(ExitCode::PLUGIN_STATE_FAILED, "loading a preset", [&] { return inner_->load_preset(preset_id); });
  }

  EditorAttachResult editor_attach(gui::LiveWindow* window) override {
    return or_failed<EditorAttachResult>(ExitCode::CAPABILITY_UNSUPPORTED, "opening its editor",
                                         [&] { return inner_->editor_attach(window); });
  }
  void editor_detach() override { call_shielded([&] { inner_->editor_detach(); }); }

  LiveStartResult live_prepare(std::uint32_t sample_rate, std::uint32_t max_block) override {
    return or_failed<LiveStartResult>(ExitCode::RENDER_FAILED, "activation",
                                      [&] { return inner_->live_prepare(sample_rate, max_block); });
  }
  // Real-time: catching allocates nothing (the plug-in's throw already did); a throw is a failed block.
  bool live_process(const float* const* inputs, float* const* outputs, std::uint32_t frames,
                    const LiveMidiEvent* events, std::uint32_t event_count) override {
    try {
      return inner_->live_process(inputs, outputs, frames, events, event_count);
    } catch (...) {
      return false;
    }
  }
  // Real-time.
  void live_reset() override { call_shielded([&] { inner_->live_reset(); }); }
  void live_stop() override { call_shielded([&] { inner_->live_stop(); }); }
  double live_latency() const override { return or_fallback([&] { return inner_->live_latency(); }, 0.0); }
  bool live_latency_changed() override { return or_fallback([&] { return inner_->live_latency_changed(); }, false); }
  double live_tail() const override { return or_fallback([&] { return inner_->live_tail(); }, 0.0); }

 private:
  std::unique_ptr<PluginAdapter> inner_;
};

}  // namespace

std::unique_ptr<PluginAdapter> guard_exceptions(std::unique_ptr<PluginAdapter> adapter) {
  return std::make_unique<ExceptionGuard>(std::move(adapter));
}

}  // namespace mosk
