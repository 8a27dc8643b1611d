// ParamEditRing: the lock-free queue that carries parameter edits from the main thread to the consumer
// (the audio thread while a live session runs, the main thread's state capture otherwise).
//
// Single producer, single consumer. Both counters only grow; an entry's slot is its counter AND 1023.
// The producer writes the entry before it publishes write_index (release); the consumer reads the entry
// after it observed write_index (acquire) and hands the slot back by publishing read_index (release).
// Fixed storage, never allocates, never blocks.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include <pluginterfaces/vst/vsttypes.h>

namespace mosk::vst3host {

struct ParamEditRing {
  static constexpr std::uint64_t kCapacity = 1024;
  static constexpr std::uint64_t kSlotMask = kCapacity - 1;

  struct Entry {
    Steinberg::Vst::ParamID id = 0;
    double value = 0.0;
  };

  std::array<Entry, kCapacity> entries{};
  alignas(64) std::atomic<std::uint64_t> write_index{0};  // entries ever pushed
  alignas(64) std::atomic<std::uint64_t> read_index{0};   // entries ever taken

  // Real-time: the producer side (main thread). A full ring drops the edit and returns false; callers
  // do not report it.
  bool push(Steinberg::Vst::ParamID id, double value) {
    const std::uint64_t write = write_index.load(std::memory_order_relaxed);
    const std::uint64_t read = read_index.load(std::memory_order_acquire);
    if (write - read >= kCapacity) return false;
    entries[write & kSlotMask] = Entry{id, value};
    write_index.store(write + 1, std::memory_order_release);
    return true;
  }

  // Real-time: the consumer side. False when the ring is empty.
  bool take(Entry& out) {
    const std::uint64_t read = read_index.load(std::memory_order_relaxed);
    const std::uint64_t write = write_index.load(std::memory_order_acquire);
    if (read == write) return false;
    out = entries[read & kSlotMask];
    read_index.store(read + 1, std::memory_order_release);
    return true;
  }
};

}  // namespace mosk::vst3host
