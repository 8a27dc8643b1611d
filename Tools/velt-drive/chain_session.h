// One engine with a chain of plug-ins, set up as the app sets it up: start velt-engine, wait for its
// ready event, create the shared block, prepare, then add the slots in order. Every subcommand that
// talks to plug-ins goes through this.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "driver.h"

namespace velt::drive {

// A plug-in named on the command line as PATH or PATH#UID. A path that exists is taken whole, even
// when it holds a '#'.
struct PluginRef {
  std::string path;
  std::string uid;
};
PluginRef parse_plugin_ref(const std::string& text);

// Who a plug-in is, as far as the driver can tell: its format (by the bundle's extension: "clap",
// "vst3", "au"), its uid when the command line named one, and the name the engine reported.
struct PluginIdentity {
  std::string format;
  std::string uid;
  std::string name;
};

struct SlotInfo {
  int id = 0;
  std::string name;
  PluginRef plugin;
  double latency_seconds = 0;  // as the engine last reported it, whoever read the event
  double polled_latency_seconds = 0;  // what poll_latency last answered from
  bool failed = false;  // the engine reported that it failed to process audio
  PluginIdentity identity() const;
};

struct SessionConfig {
  std::string engine_path;
  std::uint32_t rate = 48000;
  std::uint32_t period = 128;
  std::vector<PluginRef> plugins;
  bool prepare = true;  // false: slots only, no shared block and no audio thread
  // true: the slots are added first and prepared after; when the engine cannot process one of them
  // (a plug-in that is not stereo in and out) the session goes on without audio instead of failing.
  // For the commands that process audio only to let settings land.
  bool audio_optional = false;
};

class ChainSession {
 public:
  static std::expected<ChainSession, std::string> open(const SessionConfig& config);
  ChainSession(ChainSession&&) = default;
  ChainSession& operator=(ChainSession&&) = default;

  EngineProcess& engine() { return engine_; }
  bool prepared() const { return block_.has_value(); }
  SharedBlock& block() { return *block_; }  // only when prepared
  const std::vector<SlotInfo>& slots() const { return slots_; }
  const SlotInfo* slot(int id) const;

  // "list-params" for a slot: the params event, or the param-error message.
  std::expected<Json, std::string> list_params(int slot_id, const std::string& search = "");
  // "set-param" by parameter id or name, with the text the plug-in reads ("-12 dB"): the param-set event.
  std::expected<Json, std::string> set_param(int slot_id, const std::string& param, const std::string& text);

  // "get-state": the slot's chunk array.
  std::expected<Json, std::string> get_state(int slot_id);
  // "restore-state" with a chunk array.
  std::expected<void, std::string> restore_state(int slot_id, const Json& chunks);
  // "list-presets": the presets event.
  std::expected<Json, std::string> list_presets(int slot_id);
  // "load-preset": the preset-loaded event, or the plug-in's reason for refusing.
  std::expected<Json, std::string> load_preset(int slot_id, const std::string& preset_id);

  // The whole chain's latency in frames at `rate`, as the engine last reported it; from the slot at
  // `first` (an index into slots()) on, for the delay that slot's output still meets.
  std::uint64_t latency_frames(std::uint32_t rate, std::size_t first = 0) const;
  // "poll-latency" between two periods: the slots whose latency changed in the period completed last,
  // with the change in frames at `rate`. A change whose event was read elsewhere since the last poll
  // (poll_events, an answer) is one of them too. A slot reported as failed on the way is marked in slots().
  struct LatencyStep {
    std::size_t index;  // into slots()
    std::int64_t delta;
  };
  std::expected<std::vector<LatencyStep>, std::string> poll_latency(std::uint32_t rate);
  // Runs one period of silence and asks for what it changed (a latency that a setting or the first
  // processing moved), so rendering starts from the settled chain.
  std::expected<void, std::string> settle();

  // Unprepares, closes the channel and checks that the engine ends with status 0.
  std::expected<void, std::string> close();

  // Reads the events waiting now without blocking; keeps the latency ones up to date and returns the
  // ids of slots reported as failed.
  std::vector<int> poll_events();
  // "plug-in 2 (ZamCompX2) failed to process audio" for the slots a period's failure flag stands for;
  // the engine's tick names them within 1/30 s, so this waits a moment for its report.
  std::string process_failure(std::uint64_t period, std::uint32_t status);

 private:
  ChainSession(EngineProcess engine, std::string engine_path)
      : engine_(std::move(engine)), engine_path_(std::move(engine_path)) {}
  // The prepared event, whose "failures" name the slots the engine could not make live.
  std::expected<Json, std::string> prepare(const SessionConfig& config);
  // Prepares a chain already added; unprepares again when a plug-in cannot process stereo audio.
  std::expected<void, std::string> prepare_if_stereo(const SessionConfig& config);
  std::expected<void, std::string> unprepare();
  // Sends "poll-latency" and reads the events up to its answer.
  std::expected<void, std::string> poll_latency_events();
  std::expected<void, std::string> add_slot(int id, const PluginRef& plugin);
  // Waits for `name`, or for the error event of `what` (or `error_event` with its message); says what
  // went wrong otherwise.
  std::expected<Json, std::string> answer(const std::string& name, const std::string& what, Millis timeout,
                                          const std::string& error_event = "error");
  int next_request_ = 1;
  void note_event(const Json& event, std::vector<int>* failed_slots);

  EngineProcess engine_;
  std::string engine_path_;  // also runs the scan worker that lists a bundle's plug-ins
  std::optional<SharedBlock> block_;
  std::uint32_t period_ = 0;
  std::vector<SlotInfo> slots_;
};

}  // namespace velt::drive
