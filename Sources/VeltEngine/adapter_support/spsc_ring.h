// The lock-free queue between one producer thread and one consumer thread that the live paths use:
// parameter changes from the main thread to the audio thread, log lines from the audio thread to the
// main thread. Fixed storage, never allocates, never blocks.
//
// Both counters only grow; an entry's slot is its counter modulo the capacity. The producer writes the
// entry before it publishes `pushed` (release); the consumer reads the entry after it observed
// `pushed` (acquire) and hands the slot back by publishing `popped` (release).
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace mosk {

template <class T, std::size_t Capacity>
class SpscRing {
  static_assert(Capacity > 0 && (Capacity & (Capacity - 1)) == 0, "the capacity is a power of two");

 public:
  static constexpr std::size_t kCapacity = Capacity;

  // Real-time: the producer side. A full ring keeps what it holds and drops `item` (false).
  bool push(const T& item) {
    const std::uint64_t write = pushed_.load(std::memory_order_relaxed);
    if (write - popped_.load(std::memory_order_acquire) >= Capacity) return false;
    entries_[write % Capacity] = item;
    pushed_.store(write + 1, std::memory_order_release);
    return true;
  }

  // Real-time: the consumer side. False when the ring is empty.
  bool pop(T& out) {
    const std::uint64_t read = popped_.load(std::memory_order_relaxed);
    if (read == pushed_.load(std::memory_order_acquire)) return false;
    out = entries_[read % Capacity];
    popped_.store(read + 1, std::memory_order_release);
    return true;
  }

  // How many entries were ever pushed and ever popped: a consumer's position to wait for.
  std::uint64_t pushed() const { return pushed_.load(std::memory_order_acquire); }
  std::uint64_t popped() const { return popped_.load(std::memory_order_acquire); }

 private:
  std::array<T, Capacity> entries_{};
  alignas(64) std::atomic<std::uint64_t> pushed_{0};
  alignas(64) std::atomic<std::uint64_t> popped_{0};
};

}  // namespace mosk
