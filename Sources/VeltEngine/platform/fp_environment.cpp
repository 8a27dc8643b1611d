#include "platform/fp_environment.h"

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

namespace velt::platform {

namespace {

#if defined(__x86_64__) || defined(__i386__)
constexpr std::uint32_t kSseDefault = 0x1F80;          // MXCSR at start-up: nearest, all masked
constexpr std::uint32_t kFlushToZero = 0x8000;         // MXCSR FTZ
constexpr std::uint32_t kDenormalsAreZero = 0x0040;    // MXCSR DAZ
constexpr std::uint16_t kX87Default = 0x037F;          // x87 control word at start-up

std::uint16_t x87_control_word() {
  std::uint16_t word = 0;
  asm volatile("fnstcw %0" : "=m"(word));
  return word;
}

void set_x87_control_word(std::uint16_t word) { asm volatile("fldcw %0" : : "m"(word)); }
#endif

}  // namespace

// Real-time: no system call.
DenormalsFlushedScope::DenormalsFlushedScope() noexcept {
#if defined(__x86_64__) || defined(__i386__)
  saved_sse_ = _mm_getcsr();
  saved_x87_ = x87_control_word();
  set_x87_control_word(kX87Default);
  _mm_setcsr(kSseDefault | kFlushToZero | kDenormalsAreZero);
#else
  std::fegetenv(&saved_);
  std::fesetenv(FE_DFL_ENV);
#endif
}

// Real-time: puts the caller's control registers back, its SSE exception flags included.
DenormalsFlushedScope::~DenormalsFlushedScope() {
#if defined(__x86_64__) || defined(__i386__)
  set_x87_control_word(saved_x87_);
  _mm_setcsr(saved_sse_);
#else
  std::fesetenv(&saved_);
#endif
}

}  // namespace velt::platform
