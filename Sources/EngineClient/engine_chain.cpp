#include "engine_chain.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <thread>

namespace velt::client {
namespace {

const Millis kStartTimeout(10000);
const Millis kCommandTimeout(30000);  // loading a plug-in can take a while

std::int64_t frames_of(double seconds, std::uint32_t rate) { return std::llround(seconds * rate); }

}  // namespace

std::expected<EngineChain, std::string> EngineChain::start(const std::string& engine_path,
                                                           std::function<bool()> interrupted) {
  auto engine = EngineProcess::start(engine_path);
  if (!engine) return std::unexpected(engine.error());
  EngineChain chain(std::move(*engine), engine_path, std::move(interrupted));
  if (auto ready = chain.answer("ready", "", kStartTimeout); !ready) return std::unexpected(ready.error());
  return chain;
}

std::expected<void, std::string> EngineChain::unprepare() {
  engine_.send({{"cmd", "unprepare"}});
  if (auto unprepared = answer("unprepared", "unprepare", kCommandTimeout); !unprepared)
    return std::unexpected("unprepare: " + unprepared.error());
  block_.reset();
  return {};
}

std::expected<Json, std::string> EngineChain::prepare(std::uint32_t rate, std::uint32_t period,
                                                      std::uint64_t generation) {
  auto block = SharedBlock::create();
  if (!block) return std::unexpected(block.error());
  block_ = std::move(*block);
  period_ = period;
  engine_.send({{"cmd", "prepare"},
                {"shm", block_->name()},
                {"rate", rate},
                {"maxBlock", period},
                {"periodFrames", period},
                {"generation", generation}});
  auto prepared = answer("prepared", "prepare", kCommandTimeout);
  if (!prepared) return std::unexpected("prepare: " + prepared.error());
  return prepared;
}

std::expected<void, std::string> EngineChain::add_slot(int id, const PluginRef& plugin, std::uint32_t route,
                                                       const Json& state, const std::string& source) {
  Json command = {{"cmd", "add-slot"}, {"id", id},       {"path", plugin.path},
                  {"uid", plugin.uid}, {"route", route}, {"source", source}};
  if (state.is_array()) command["state"] = state;
  engine_.send(command);
  auto added = answer("slot-added", "add-slot", kCommandTimeout);
  if (!added) return std::unexpected(added.error());
  // A bundle of several plug-ins loads without an instance when no uid picks one (a plug-in picked by
  // its uid may have no name).
  if (plugin.uid.empty() && added->value("name", "").empty()) return std::unexpected(kNoPluginInstance);
  slots_.push_back({.id = id, .name = added->value("name", ""), .plugin = plugin, .route = route});
  // A live slot's latency follows at once; whoever aligns the output lines it up by it.
  for (bool reported = !block_; !reported;) {
    auto event = engine_.next_event(kCommandTimeout);
    if (!event) return std::unexpected("the engine did not report its latency");
    note_event(*event, nullptr);
    reported = event->value("event", "") == "latency" && event->value("slot", 0) == id;
  }
  slots_.back().polled_latency_seconds = slots_.back().latency_seconds;
  return {};
}

PluginIdentity SlotInfo::identity() const {
  const std::string extension = std::filesystem::path(plugin.path).extension().string();
  const std::string format = extension == ".clap" ? "clap" : extension == ".vst3" ? "vst3" : extension == ".component" ? "au" : extension;
  return {format, plugin.uid, name};
}

std::uint64_t EngineChain::latency_frames(std::uint32_t rate, std::size_t first) const {
  std::int64_t frames = 0;
  for (std::size_t i = first; i < slots_.size(); ++i) frames += frames_of(slots_[i].latency_seconds, rate);
  return static_cast<std::uint64_t>(std::max<std::int64_t>(frames, 0));
}

std::expected<std::vector<EngineChain::LatencyStep>, std::string> EngineChain::poll_latency(std::uint32_t rate) {
  if (auto polled = poll_latency_events(); !polled) return std::unexpected(polled.error());
  std::vector<LatencyStep> steps;
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    SlotInfo& s = slots_[i];
    const std::int64_t before = frames_of(s.polled_latency_seconds, rate), now = frames_of(s.latency_seconds, rate);
    if (now != before) steps.push_back({i, now - before});
    s.polled_latency_seconds = s.latency_seconds;
  }
  return steps;
}

std::expected<void, std::string> EngineChain::poll_latency_events() {
  engine_.send({{"cmd", "poll-latency"}});
  auto polled = answer("latency-polled", "poll-latency", kCommandTimeout);
  if (!polled) return std::unexpected("poll-latency: " + polled.error());
  for (const Json& timing : polled->value("slots", Json::array()))
    for (auto& s : slots_)
      if (s.id == timing.value("slot", 0)) s.tail_frames = timing.value("tail", std::int64_t{0});
  return {};
}

std::expected<std::optional<std::uint64_t>, std::string> EngineChain::declared_tail() {
  if (auto polled = poll_latency_events(); !polled) return std::unexpected(polled.error());
  std::uint64_t frames = 0;
  for (const auto& s : slots_) {
    if (s.tail_frames < 0) return std::optional<std::uint64_t>();
    frames += static_cast<std::uint64_t>(s.tail_frames);
  }
  return frames;
}

std::expected<void, std::string> EngineChain::settle(Millis period_limit) {
  if (slots_.empty()) return {};
  std::fill_n(block_->input(0, 0), period_, 0.0f);
  std::fill_n(block_->input(0, 1), period_, 0.0f);
  if (!block_->run_period(period_, 1, period_limit)) return std::unexpected("the engine did not complete a period");
  if (block_->status() & 2) return std::unexpected(process_failure(0, block_->status()));
  if (auto polled = poll_latency_events(); !polled) return polled;
  if (std::ranges::any_of(slots_, &SlotInfo::failed)) return std::unexpected(process_failure(0, 2));
  // Processing starts from the settled chain's latency.
  for (auto& s : slots_) s.polled_latency_seconds = s.latency_seconds;
  return {};
}

std::string EngineChain::process_failure(std::uint64_t period, std::uint32_t status) {
  std::vector<int> failed;
  for (const auto& s : slots_)
    if (s.failed) failed.push_back(s.id);
  for (int tries = 0; tries < 20 && failed.empty(); ++tries) {
    failed = poll_events();
    if (failed.empty()) std::this_thread::sleep_for(Millis(10));
  }
  if (failed.empty())
    return "period " + std::to_string(period) + " failed in the engine (status " + std::to_string(status) + ")";
  std::string text;
  for (int id : failed) {
    const SlotInfo* failed_slot = slot(id);
    text += std::string(text.empty() ? "" : ", ") + "plug-in " + std::to_string(id) + " (" +
            (failed_slot ? failed_slot->name : "?") + ")";
  }
  return text + " failed to process audio";
}

const SlotInfo* EngineChain::slot(int id) const {
  for (const auto& s : slots_)
    if (s.id == id) return &s;
  return nullptr;
}

std::expected<Json, std::string> EngineChain::answer(const std::string& name, const std::string& what,
                                                     Millis timeout, const std::string& error_event) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (interrupted_ && interrupted_()) return std::unexpected("interrupted");
    auto left = std::chrono::duration_cast<Millis>(deadline - std::chrono::steady_clock::now());
    auto event = engine_.next_event(std::max(left, Millis(0)));
    if (!event) break;
    std::string kind = event->value("event", "");
    if (kind == name) return *event;
    const bool our_error = kind == error_event && (error_event != "error" || what.empty() || event->value("what", "") == what);
    if (our_error) return std::unexpected(event->value("message", "unknown error"));
    note_event(*event, nullptr);
  }
  if (auto status = engine_.wait_exit(Millis(100)))
    return std::unexpected("the engine ended with status " + std::to_string(*status) + " before answering");
  return std::unexpected("no \"" + name + "\" event from the engine within " + std::to_string(timeout.count()) + " ms");
}

void EngineChain::note_event(const Json& event, std::vector<int>* failed_slots) {
  std::string kind = event.value("event", "");
  int slot_id = event.value("slot", 0);
  if (kind == "latency") {
    for (auto& s : slots_)
      if (s.id == slot_id) s.latency_seconds = event.value("seconds", 0.0);
  } else if (kind == "slot-process-failed") {
    for (auto& s : slots_)
      if (s.id == slot_id) s.failed = true;
    if (failed_slots) failed_slots->push_back(slot_id);
  }
}

std::vector<int> EngineChain::poll_events() {
  std::vector<int> failed;
  while (auto event = engine_.next_event(Millis(0))) note_event(*event, &failed);
  return failed;
}

std::expected<Json, std::string> EngineChain::list_params(int slot_id, const std::string& search) {
  Json command = {{"cmd", "list-params"}, {"id", slot_id}, {"req", next_request_++}};
  if (!search.empty()) command["search"] = search;
  engine_.send(command);
  return answer("params", "list-params", kCommandTimeout, "param-error");
}

std::expected<Json, std::string> EngineChain::set_param(int slot_id, const std::string& param, const std::string& text) {
  engine_.send({{"cmd", "set-param"}, {"id", slot_id}, {"req", next_request_++}, {"param", param}, {"text", text}});
  return answer("param-set", "set-param", kCommandTimeout, "param-error");
}

std::expected<Json, std::string> EngineChain::get_state(int slot_id) {
  engine_.send({{"cmd", "get-state"}, {"id", slot_id}});
  auto state = answer("state", "get-state", kCommandTimeout);
  if (!state) return std::unexpected(state.error());
  return state->value("chunks", Json::array());
}

std::expected<void, std::string> EngineChain::restore_state(int slot_id, const Json& chunks) {
  engine_.send({{"cmd", "restore-state"}, {"id", slot_id}, {"state", chunks}});
  auto restored = answer("state-restored", "restore-state", kCommandTimeout);
  if (!restored) return std::unexpected(restored.error());
  return {};
}

std::expected<Json, std::string> EngineChain::list_presets(int slot_id) {
  engine_.send({{"cmd", "list-presets"}, {"id", slot_id}});
  return answer("presets", "list-presets", kCommandTimeout);
}

std::expected<Json, std::string> EngineChain::load_preset(int slot_id, const std::string& preset_id) {
  engine_.send({{"cmd", "load-preset"}, {"id", slot_id}, {"preset", preset_id}});
  return answer("preset-loaded", "load-preset", kCommandTimeout);
}

std::expected<void, std::string> EngineChain::close() {
  if (block_) {
    if (auto unprepared = unprepare(); !unprepared) return unprepared;
  }
  engine_.close_channel();
  auto status = engine_.wait_exit(Millis(10000));
  if (!status) return std::unexpected("the engine did not exit after its channel closed");
  if (*status != 0) return std::unexpected("the engine exited with status " + std::to_string(*status));
  return {};
}

}  // namespace velt::client
