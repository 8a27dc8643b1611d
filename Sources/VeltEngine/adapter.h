// The one interface between the engine and the plug-in formats. Every hosted plug-in sits behind a
// PluginAdapter; make_adapter picks the implementation from the bundle path's extension.
//
// Lifecycle of an adapter:
//   empty   - created by make_adapter, nothing opened
//   loaded  - load() succeeded: bundle open, maybe no instance (multi-plug-in bundle, empty uid)
//   live    - between a successful live_prepare() and live_stop()
//   editor  - between a successful editor_attach() and editor_detach()
//
// Threads: everything runs on the main thread except live_process(), which runs on the real-time
// audio thread. Nothing throws across this interface. The engine holds every adapter inside the
// exception guard (exception_guard.cpp), which forwards each operation: a new operation goes there too.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "error.h"

namespace mosk {

namespace gui {
class LiveWindow;
}

enum class Availability : std::uint8_t { SUPPORTED = 0, UNSUPPORTED = 1, UNKNOWN = 2 };

struct PluginIdentity {
  std::string uid;
  std::string name;
  std::string vendor;
  std::string version;
  std::string format;    // "au", "vst3" or "clap"
  std::string category;  // "effect", "instrument", ...
};

struct BundlePluginRef {
  std::string uid;
  std::string name;
  std::string vendor;
  std::string category;
};

struct AudioInfo {
  std::uint32_t input_buses = 0;
  std::uint32_t input_channels = 0;
  std::uint32_t output_buses = 0;
  std::uint32_t output_channels = 0;
};

struct EditorInfo {
  Availability availability = Availability::UNKNOWN;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool resizable = false;
};

struct Capabilities {
  Availability editor = Availability::UNKNOWN;
  Availability note_input = Availability::UNKNOWN;
  Availability state = Availability::UNKNOWN;
};

// Ok-flag records: `error` is meaningful only when `ok` is false.
struct LoadStatus {
  bool ok = false;
  Error error;
};

struct LiveStartResult {
  bool ok = false;
  Error error;
  std::uint32_t input_channels = 0;
  std::uint32_t output_channels = 0;
};

struct EditorAttachResult {
  bool ok = false;
  Error error;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

struct ValuePointRequest {
  enum Mode : std::uint8_t { DEFAULT = 0, COUNT = 1, ALL = 2 };
  Mode mode = DEFAULT;
  std::uint32_t count = 5;
};

struct ParameterQuery {
  bool automatable_only = false;
  std::vector<std::string> match;
  ValuePointRequest value_points;
};

struct ValuePoint {
  std::string normalized;
  std::string text;
};

struct ParamInfo {
  std::string id;  // decimal text of the plug-in's numeric parameter id
  std::uint32_t index = 0;
  std::string name;
  std::string default_normalized;
  std::string unit;
  std::string min_text;
  std::string max_text;
  bool stepped = false;
  std::string step;
  std::string default_text;
  bool automatable = false;
  bool read_only = false;
  bool has_value = false;
  std::string value_normalized;
  std::string value_text;
  std::vector<ValuePoint> value_points;
};

struct ParameterTable {
  std::uint64_t total = 0;
  std::uint64_t automatable = 0;
  std::uint64_t hidden = 0;
  std::vector<ParamInfo> params;
};

struct ProgramEntry {
  std::int64_t index = 0;
  std::string name;
};

struct ProgramList {
  std::string id;  // decimal text of the list's signed 32-bit id
  std::string name;
  std::int64_t program_count = 0;
  std::string unit_id;  // empty when no unit uses the list
  std::string unit_name;
  bool has_selector = false;  // a program-change parameter of that unit was found
  std::string selector_id;
  std::string selector_name;
  bool has_current = false;
  std::int64_t current_index = 0;
  std::string current_name;
  std::vector<ProgramEntry> entries;
};

struct ProgramCatalog {
  Availability availability = Availability::UNKNOWN;
  std::uint64_t list_count = 0;
  std::vector<ProgramList> lists;
};

struct PresetEntry {
  std::string id;
  std::string name;
  std::string folder;
};

struct StateChunk {
  std::string id;
  std::vector<std::uint8_t> data;
};

struct OpaqueState {
  std::vector<StateChunk> chunks;
};

// One MIDI channel message, delivered at the first frame of the block.
struct LiveMidiEvent {
  std::uint8_t status = 0;
  std::uint8_t data1 = 0;
  std::uint8_t data2 = 0;
};

class PluginAdapter {
 public:
  // Unloads the instance and releases the bundle. The engine calls live_stop() first when live.
  virtual ~PluginAdapter() = default;

  virtual LoadStatus load(const std::string& path, const std::string& uid) = 0;
  virtual bool isMultiPlugin() const = 0;
  virtual std::vector<BundlePluginRef> enumerate() const = 0;
  virtual PluginIdentity identity() const = 0;
  virtual AudioInfo audioInfo() const = 0;
  virtual EditorInfo editorInfo() const = 0;
  virtual Capabilities capabilities() const = 0;

  virtual std::expected<ParameterTable, Error> parameters(const ParameterQuery& query) = 0;
  virtual std::expected<ProgramCatalog, Error> programs(bool expand);
  virtual std::optional<Error> live_set_parameter(const std::string& id, double normalized) = 0;
  virtual std::expected<double, Error> normalized_from_text(const std::string& id, const std::string& text) = 0;
  virtual std::expected<std::string, Error> text_from_normalized(const std::string& id, double normalized) = 0;
  virtual void main_tick() {}

  virtual std::expected<OpaqueState, Error> capture_state() = 0;
  virtual std::optional<Error> restore_state(const OpaqueState& state) = 0;
  virtual std::vector<PresetEntry> presets() = 0;
  virtual bool discovers_presets() const { return false; }
  virtual std::optional<Error> load_preset(const std::string& preset_id) = 0;

  virtual EditorAttachResult editor_attach(gui::LiveWindow* window) = 0;
  virtual void editor_detach() = 0;

  virtual LiveStartResult live_prepare(std::uint32_t sample_rate, std::uint32_t max_block) = 0;
  // Real-time: called on the audio thread only. Allocates nothing, never blocks.
  virtual bool live_process(const float* const* inputs, float* const* outputs, std::uint32_t frames,
                            const LiveMidiEvent* events, std::uint32_t event_count) = 0;
  // Real-time: called on the audio thread only, between live_prepare() and live_stop(). Clears the
  // plug-in's processing memory (filters, delay lines, envelopes) as a fresh start would, without
  // allocating. The engine uses it on a plug-in whose output stays non-finite.
  virtual void live_reset() {}
  virtual void live_stop() = 0;
  virtual double live_latency() const = 0;
  virtual bool live_latency_changed() = 0;
  // Seconds of output the plug-in goes on giving once its input fell silent, as it declares them (a
  // delay's echoes, a reverb's decay); infinity for a tail without end, 0 when it declares none or is
  // not live.
  virtual double live_tail() const { return 0.0; }
};

// Picks the adapter from the path's extension (.clap, .vst3, .component, any case, trailing slashes
// ignored). Opens nothing.
std::expected<std::unique_ptr<PluginAdapter>, Error> make_adapter(const std::string& path);

}  // namespace mosk
