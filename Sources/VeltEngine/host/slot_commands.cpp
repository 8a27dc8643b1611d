#include "host/slot_commands.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "exception_guard.h"
#include "text.h"
#include "host/state_commands.h"
#include "host/slots.h"
#include "host/working_slot.h"

namespace velt::engine {

namespace {

// Sends the add-slot error; the half-built slot (and its adapter) is destroyed by the caller's
// unique_ptr going out of scope.
void refuse_add(Host& host, std::int32_t id, std::string_view message) { host.channel.sendError("add-slot", id, message); }

// The path and uid arrive as JSON text, which an escaped lone surrogate leaves invalid: nothing is named
// so. The message shows the text repaired, since the engine sends no invalid text.
std::optional<std::string> invalid_text(std::string_view what, const std::string& text) {
  const std::string repaired = mosk::sanitize_utf8(text);
  if (repaired == text) return std::nullopt;
  return std::string(what) + " is not valid UTF-8 text: " + repaired;
}

// A plug-in path must name a file or a bundle folder before anything opens it. A path holding a NUL
// byte names nothing (the system would only read up to the NUL), and a FIFO or a device would block
// the main thread inside the loader. A path that does not exist is left to the adapter to name.
std::optional<std::string> unusable_plugin_path(const std::string& path) {
  if (path.find('\0') != std::string::npos) return "Plugin path does not exist: " + path;
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || S_ISREG(info.st_mode) || S_ISDIR(info.st_mode)) return std::nullopt;
  return "Plugin path is neither a file nor a bundle folder: " + path;
}

// `seconds` of a plug-in's report in whole frames at `rate`; what is not a sensible duration is none.
std::int64_t frames_at(double seconds, std::uint32_t rate) {
  constexpr double kLongest = 86400.0;  // a day: anything longer is a plug-in's nonsense
  if (!(seconds > 0)) return 0;
  return std::llround(std::min(seconds, kLongest) * rate);
}

}  // namespace

void cmdAddSlot(Host& host, const Json& command) {
  const std::int32_t id = read_id(command, "id");
  const std::string path = read_string(command, "path");
  const std::string uid = read_string(command, "uid");

  if (find_slot(host, id)) return refuse_add(host, id, "slot id already exists");
  if (auto invalid = invalid_text("Plugin path", path)) return refuse_add(host, id, *invalid);
  if (auto invalid = invalid_text("Plugin uid", uid)) return refuse_add(host, id, *invalid);

  auto made = mosk::make_adapter(path);
  if (!made) return refuse_add(host, id, made.error().message);

  auto slot = std::make_unique<Slot>();
  slot->id = id;
  slot->route = read_u32(command, "route");
  slot->source = read_string(command, "source");
  if (slot->route > kMaxRoute) return refuse_add(host, id, "invalid input route");

  if (auto unusable = unusable_plugin_path(path)) return refuse_add(host, id, *unusable);

  slot->path = path;
  slot->uid = uid;
  slot->adapter = mosk::guard_exceptions(std::move(*made));
  mosk::LoadStatus loaded = slot->adapter->load(path, uid);
  if (!loaded.ok) return refuse_add(host, id, loaded.error.message);

  slot->name = slot->adapter->identity().name;

  if (auto failure = mosk::restore_saved_state(command, *slot->adapter)) return refuse_add(host, id, *failure);

  if (host.prepared) {
    std::string error_text;
    if (!prepareSlot(host, *slot, error_text)) return refuse_add(host, id, error_text);
  }

  Slot& added = *slot;
  host.slots.push_back(std::move(slot));
  rebuildRTChain(host);
  host.channel.sendEvent({{"event", "slot-added"}, {"slot", id}, {"name", wire_text(added.name)}});
  reportLatency(host, added);
}

void cmdRemoveSlot(Host& host, const Json& command) {
  const std::int32_t id = read_id(command, "id");
  auto found = std::find_if(host.slots.begin(), host.slots.end(), [&](const auto& s) { return s->id == id; });
  if (found != host.slots.end()) {
    std::unique_ptr<Slot> slot = std::move(*found);
    host.slots.erase(found);  // the list holds each slot once
    rebuildRTChain(host);
    release_slot(host, std::move(slot));
  }
  host.channel.sendEvent({{"event", "slot-removed"}, {"slot", id}});
}

// A repeated id moves its slot to the place of its first mention; later mentions are skipped, so the
// list never holds a slot twice.
void cmdSetOrder(Host& host, const Json& command) {
  const auto ids = command.find("ids");
  if (ids == command.end() || !ids->is_array()) return;

  std::vector<std::unique_ptr<Slot>> ordered;
  ordered.reserve(host.slots.size());
  for (const Json& element : *ids) {
    const std::int32_t id = id_from_value(element);
    auto found = std::find_if(host.slots.begin(), host.slots.end(), [&](const auto& s) { return s && s->id == id; });
    if (found != host.slots.end()) ordered.push_back(std::move(*found));  // leaves a hole behind
  }
  for (auto& rest : host.slots)
    if (rest) ordered.push_back(std::move(rest));

  host.slots = std::move(ordered);
  rebuildRTChain(host);
  host.channel.sendEvent({{"event", "order-set"}});
}

void cmdSetBypass(Host& host, const Json& command) {
  const auto listed = command.find("slots");
  const Json single = Json::array({command});
  const Json& entries = (listed != command.end() && listed->is_array()) ? *listed : single;

  std::vector<std::pair<Slot*, bool>> changes;
  for (const Json& entry : entries) {
    if (!entry.is_object()) continue;
    if (Slot* slot = find_slot(host, read_id(entry, "id"))) changes.emplace_back(slot, read_flag(entry, "on"));
  }
  for (auto [slot, on] : changes) slot->bypass.store(on, std::memory_order_relaxed);
}

void cmdSetRoute(Host& host, const Json& command) {
  Slot* slot = find_slot(host, read_id(command, "id"));
  const std::uint32_t route = read_u32(command, "route");
  if (!slot || route > kMaxRoute) return;
  std::lock_guard lock(host.audio.chain_lock);
  slot->route = route;
}

// A plug-in may learn of its new latency in process and announce it from a main-thread callback it
// asks for there: that callback is served now, not at the next tick, so the change is reported with
// the period that made it.
void cmdPollLatency(Host& host, const Json&) {
  for (auto& slot : host.slots) serveSlotRequests(host, *slot);
  Json timing = Json::array();
  for (const auto& slot : host.slots) {
    if (!slot || !slot->live) continue;
    const working_slot::MainScope working(slot->id);
    const double tail = slot->adapter->live_tail();
    timing.push_back({{"slot", slot->id},
                      {"latency", frames_at(slot->adapter->live_latency(), host.audio.rate)},
                      {"tail", std::isinf(tail) && tail > 0 ? std::int64_t{-1} : frames_at(tail, host.audio.rate)}});
  }
  host.channel.sendEvent({{"event", "latency-polled"}, {"slots", std::move(timing)}});
}

}  // namespace velt::engine
