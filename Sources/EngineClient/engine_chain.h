// One engine with its plug-ins, set up as the app sets it up: start velt-engine and wait for its ready
// event, prepare it on a fresh shared block, add the slots in order (each with its saved state when it
// has one), and the commands on those slots. The Velt app and velt-drive both build on it.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine_process.h"
#include "shared_block.h"

namespace velt::client {

// What the engine answers for a bundle of several plug-ins when no uid picks one.
inline constexpr const char* kNoPluginInstance = "No plugin instance is loaded.";

// A plug-in by its bundle path and, where the bundle holds several, its uid.
struct PluginRef {
  std::string path;
  std::string uid;
};

// Who a plug-in is, as far as the app can tell: its format (by the bundle's extension: "clap", "vst3",
// "au"), its uid when one was named, and the name the engine reported.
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
  std::int64_t tail_frames = 0;  // the tail it declared at the last poll-latency; -1 for one without end
  std::uint32_t route = 0;
  PluginIdentity identity() const;
};

class EngineChain {
 public:
  // Starts the engine and waits for its ready event. `interrupted`, when given, is asked during every
  // wait for an answer and ends it early when it says so.
  static std::expected<EngineChain, std::string> start(const std::string& engine_path,
                                                       std::function<bool()> interrupted = {});
  EngineChain(EngineChain&&) = default;
  EngineChain& operator=(EngineChain&&) = default;

  EngineProcess& engine() { return engine_; }
  const std::string& engine_path() const { return engine_path_; }
  bool prepared() const { return block_.has_value(); }
  SharedBlock& block() { return *block_; }  // only when prepared
  std::uint32_t period() const { return period_; }
  const std::vector<SlotInfo>& slots() const { return slots_; }
  const SlotInfo* slot(int id) const;

  // "prepare" on a fresh shared block: the prepared event, whose "failures" name the slots the engine
  // could not make live.
  std::expected<Json, std::string> prepare(std::uint32_t rate, std::uint32_t period, std::uint64_t generation = 1);
  // "unprepare"; the block goes.
  std::expected<void, std::string> unprepare();
  // "add-slot" at the end of `route`'s chain, with the saved state chunks `state` when it is an array.
  // A live slot's latency follows at once and is waited for. The error is the engine's message
  // (kNoPluginInstance for a bundle of several plug-ins and no uid).
  std::expected<void, std::string> add_slot(int id, const PluginRef& plugin, std::uint32_t route = 0,
                                            const Json& state = nullptr, const std::string& source = "");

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
  // processing moved), so processing starts from the settled chain. The period may take `period_limit`.
  std::expected<void, std::string> settle(Millis period_limit = Millis(2000));
  // The tail the chain's plug-ins declare now, in frames: what the chain goes on giving once its input
  // fell silent (each slot's tail, one after the other); nullopt for a tail without end.
  std::expected<std::optional<std::uint64_t>, std::string> declared_tail();

  // Unprepares, closes the channel and checks that the engine ends with status 0.
  std::expected<void, std::string> close();

  // Reads the events waiting now without blocking; keeps the latency ones up to date and returns the
  // ids of slots reported as failed.
  std::vector<int> poll_events();
  // "plug-in 2 (ZamCompX2) failed to process audio" for the slots a period's failure flag stands for;
  // the engine's tick names them within 1/30 s, so this waits a moment for its report.
  std::string process_failure(std::uint64_t period, std::uint32_t status);

 protected:
  // Waits for `name`, or for the error event of `what` (or `error_event` with its message); says what
  // went wrong otherwise.
  std::expected<Json, std::string> answer(const std::string& name, const std::string& what, Millis timeout,
                                          const std::string& error_event = "error");

 private:
  EngineChain(EngineProcess engine, std::string engine_path, std::function<bool()> interrupted)
      : engine_(std::move(engine)), engine_path_(std::move(engine_path)), interrupted_(std::move(interrupted)) {}
  // Sends "poll-latency" and reads the events up to its answer.
  std::expected<void, std::string> poll_latency_events();
  void note_event(const Json& event, std::vector<int>* failed_slots);

  EngineProcess engine_;
  std::string engine_path_;
  std::function<bool()> interrupted_;
  std::optional<SharedBlock> block_;
  std::uint32_t period_ = 0;
  std::vector<SlotInfo> slots_;
  int next_request_ = 1;
};

}  // namespace velt::client
