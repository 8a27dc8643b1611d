// The floating-point environment plug-ins run in: the default environment (round to nearest, every
// exception masked) with denormal numbers flushed to zero (SSE FTZ and DAZ). The guard restores the
// caller's environment when it ends.
#pragma once

#include <cstdint>

#if !defined(__x86_64__) && !defined(__i386__)
#include <cfenv>
#endif

namespace velt::platform {

// Real-time: a few register moves, no system call. Only the control registers are saved and set (the
// SSE control and status register, and the x87 control word), not the whole environment with
// fegetenv/fesetenv: those store and load the x87 state as well and cost some hundred nanoseconds,
// most of what a period of a light chain costs the engine.
class DenormalsFlushedScope {
 public:
  DenormalsFlushedScope() noexcept;
  ~DenormalsFlushedScope();
  DenormalsFlushedScope(const DenormalsFlushedScope&) = delete;
  DenormalsFlushedScope& operator=(const DenormalsFlushedScope&) = delete;

 private:
#if defined(__x86_64__) || defined(__i386__)
  std::uint32_t saved_sse_ = 0;
  std::uint16_t saved_x87_ = 0;
#else
  std::fenv_t saved_{};
#endif
};

}  // namespace velt::platform
