// The lock between the main thread and the audio thread. The audio thread only ever tries it, and a
// try never blocks and never enters the kernel; the main thread may wait for it, which it does by
// spinning briefly and then yielding its time slice, so the audio thread's unlock is one plain atomic
// store with no waiter to wake.
#pragma once

#include <atomic>
#include <thread>

namespace velt::platform {

class TryLock {
 public:
  // Real-time: never blocks.
  bool try_lock() noexcept { return !held_.test_and_set(std::memory_order_acquire); }
  // Real-time: one atomic store.
  void unlock() noexcept { held_.clear(std::memory_order_release); }

  // Main thread only: waits until the audio thread's current period is over.
  void lock() noexcept {
    for (int spins = 0; !try_lock(); ++spins) {
      if (spins < 64) continue;
      std::this_thread::yield();
    }
  }

 private:
  std::atomic_flag held_;
};

}  // namespace velt::platform
