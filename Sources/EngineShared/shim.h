// Functions both sides of the shared audio block use: the app (and our driver) and the engine.
// The engine exports them under these plain names; the driver links the same code.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define VELT_SHARED __attribute__((visibility("default")))

// Blocks while *word == expected. timeout_ns 0 waits without limit. Returns 0 when woken or when the
// value already differed, -1 on error or timeout. Real-time: one futex system call.
VELT_SHARED int velt_wait_u64(uint64_t* word, uint64_t expected, uint64_t timeout_ns);
// Wakes every waiter on the shared word. Real-time: one futex system call.
VELT_SHARED int velt_wake_u64(uint64_t* word);
// Monotonic nanoseconds. Real-time: the vDSO clock.
VELT_SHARED uint64_t velt_now_ns(void);
// Plain 64-bit store into metric word `index`.
VELT_SHARED void velt_metric_set(uint64_t* metrics, uint32_t index, uint64_t value);
// Books one completed period into the engine's metric words.
VELT_SHARED void velt_record_engine(uint64_t* metrics, int status, uint64_t time_ns, uint64_t cycle);

#ifdef __cplusplus
}
#endif
