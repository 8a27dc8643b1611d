#include "shim.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace {

// The futex watches 32 bits: the low half of the little-endian 64-bit word.
int* low_half(uint64_t* word) { return reinterpret_cast<int*>(word); }

uint64_t load_acquire(uint64_t* word) { return std::atomic_ref<uint64_t>(*word).load(std::memory_order_acquire); }

}  // namespace

extern "C" {

// Real-time: one futex system call.
int velt_wait_u64(uint64_t* word, uint64_t expected, uint64_t timeout_ns) {
  uint64_t deadline = timeout_ns ? velt_now_ns() + timeout_ns : 0;
  for (;;) {
    if (load_acquire(word) != expected) return 0;
    timespec rel{};
    timespec* relp = nullptr;
    if (deadline) {
      uint64_t now = velt_now_ns();
      if (now >= deadline) return -1;
      uint64_t left = deadline - now;
      rel.tv_sec = static_cast<time_t>(left / 1000000000u);
      rel.tv_nsec = static_cast<long>(left % 1000000000u);
      relp = &rel;
    }
    long r = syscall(SYS_futex, low_half(word), FUTEX_WAIT, static_cast<int>(static_cast<uint32_t>(expected)), relp,
                     nullptr, 0);
    if (r == 0) return 0;
    if (errno == EAGAIN) {
      // The low half differs now, or a store raced us; either way the value changed.
      if (load_acquire(word) != expected) return 0;
      continue;
    }
    if (errno == EINTR) continue;
    if (errno == ETIMEDOUT) return -1;
    return -1;
  }
}

// Real-time: one futex system call.
int velt_wake_u64(uint64_t* word) {
  long r = syscall(SYS_futex, low_half(word), FUTEX_WAKE, INT32_MAX, nullptr, nullptr, 0);
  return r < 0 ? -1 : 0;
}

// Real-time: the vDSO clock, no system call.
uint64_t velt_now_ns(void) {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000000000u + static_cast<uint64_t>(ts.tv_nsec);
}

// Real-time: one store.
void velt_metric_set(uint64_t* metrics, uint32_t index, uint64_t value) { metrics[index] = value; }

// Real-time: a few stores.
void velt_record_engine(uint64_t* metrics, int status, uint64_t time_ns, uint64_t cycle) {
  metrics[15] += 1;
  metrics[23] = cycle;
  metrics[19] = time_ns;
  if (time_ns > metrics[18]) metrics[18] = time_ns;
  if (status & 1) metrics[16] += 1;
  if (status & 2) metrics[17] += 1;
  if (status != 0) metrics[20] = velt_now_ns();
}

}  // extern "C"
