#include "host/slots.h"

#include <cmath>
#include <mutex>

#include "host/editor_commands.h"
#include "host/json_fields.h"
#include "host/working_slot.h"

namespace velt::engine {

Slot* find_slot(Host& host, std::int32_t id) {
  for (auto& slot : host.slots)
    if (slot->id == id) return slot.get();
  return nullptr;
}

void rebuildRTChain(Host& host) {
  std::vector<Slot*> chain;
  chain.reserve(host.slots.size());
  for (auto& slot : host.slots)
    if (slot->live || slot->failed.load(std::memory_order_relaxed)) chain.push_back(slot.get());

  {
    std::lock_guard lock(host.audio.chain_lock);
    host.audio.rt_chain.swap(chain);
  }
  // The previous list is freed here, outside the lock.
}

bool prepareSlot(Host& host, Slot& slot, std::string& error_text) {
  const working_slot::MainScope working(slot.id);
  mosk::LiveStartResult started = slot.adapter->live_prepare(host.audio.rate, host.audio.max_block);
  if (!started.ok) {
    error_text = started.error.message;
    return false;
  }
  if (started.input_channels != 2 || started.output_channels != 2) {
    slot.adapter->live_stop();
    error_text = "plugin is not 2-in/2-out (got " + std::to_string(started.input_channels) + "/" +
                 std::to_string(started.output_channels) + ")";
    return false;
  }
  slot.input_channels = 2;
  slot.output_channels = 2;
  slot.live = true;
  slot.failed.store(false, std::memory_order_relaxed);
  slot.non_finite_periods = 0;
  return true;
}

void reportLatency(Host& host, Slot& slot) {
  if (!slot.live) return;
  const working_slot::MainScope working(slot.id);
  double seconds = slot.adapter->live_latency();
  if (std::isnan(seconds) || std::isinf(seconds) || seconds < 0) seconds = 0;  // -0.0 passes unchanged
  host.channel.sendEvent({{"event", "latency"}, {"slot", slot.id}, {"seconds", seconds}});
}

void serveSlotRequests(Host& host, Slot& slot) {
  const working_slot::MainScope working(slot.id);
  slot.adapter->main_tick();
  if (slot.adapter->live_latency_changed()) reportLatency(host, slot);
}

void release_slot(Host& host, std::unique_ptr<Slot> slot) {
  const working_slot::MainScope working(slot->id);
  if (slot->window) endEditor(*slot);
  if (slot->live) {
    slot->adapter->live_stop();
    slot->live = false;
  }
  slot->adapter.reset();
}

}  // namespace velt::engine
