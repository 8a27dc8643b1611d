// Coverage for libFuzzer from gcc's instrumentation. gcc marks every edge with a call of
// __sanitizer_cov_trace_pc (-fsanitize-coverage=trace-pc); libFuzzer no longer takes those calls, but
// it reads any table of 8-bit counters a program registers. Each call bumps the counter its return
// address hashes to. The comparisons (-fsanitize-coverage=trace-cmp) go to libFuzzer directly.
#include <cstddef>
#include <cstdint>

extern "C" void __sanitizer_cov_8bit_counters_init(std::uint8_t* start, std::uint8_t* stop);
extern "C" void __sanitizer_cov_pcs_init(const std::uintptr_t* begin, const std::uintptr_t* end);

namespace {

constexpr std::size_t kCounters = std::size_t{1} << 16;
alignas(64) std::uint8_t counters[kCounters];
// One (pc, flags) pair per counter, as libFuzzer expects beside the counters; the "pc" is the index.
std::uintptr_t counter_pcs[2 * kCounters];

struct Registration {
  Registration() {
    for (std::size_t i = 0; i < kCounters; ++i) counter_pcs[2 * i] = i + 1;
    __sanitizer_cov_8bit_counters_init(counters, counters + kCounters);
    __sanitizer_cov_pcs_init(counter_pcs, counter_pcs + 2 * kCounters);
  }
} registration;

}  // namespace

// Not instrumented itself, or it would call itself.
extern "C" __attribute__((no_sanitize_coverage, no_sanitize_address, no_sanitize_undefined)) void
__sanitizer_cov_trace_pc() {
  const auto pc = reinterpret_cast<std::uintptr_t>(__builtin_return_address(0));
  ++counters[(pc ^ (pc >> 16)) % kCounters];
}

// gcc also reports floating-point comparisons, which libFuzzer has no use for.
extern "C" void __sanitizer_cov_trace_cmpf(float, float) {}
extern "C" void __sanitizer_cov_trace_cmpd(double, double) {}
