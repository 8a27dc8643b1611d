#include "platform/fp_environment.h"

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

namespace velt::platform {

namespace {

#if defined(__x86_64__) || defined(__i386__)
constexpr unsigned kFlushToZero = 0x8000;     // MXCSR FTZ
constexpr unsigned kDenormalsAreZero = 0x0040;  // MXCSR DAZ
#endif

}  // namespace

// Real-time: no system call.
DenormalsFlushedScope::DenormalsFlushedScope() noexcept {
  std::fegetenv(&saved_);
  std::fesetenv(FE_DFL_ENV);
#if defined(__x86_64__) || defined(__i386__)
  _mm_setcsr(_mm_getcsr() | kFlushToZero | kDenormalsAreZero);
#endif
}

// Real-time: fesetenv restores the saved MXCSR too, FTZ and DAZ included.
DenormalsFlushedScope::~DenormalsFlushedScope() { std::fesetenv(&saved_); }

}  // namespace velt::platform
