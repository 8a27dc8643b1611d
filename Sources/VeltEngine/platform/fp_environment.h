// The floating-point environment plug-ins run in: the default environment with denormal numbers
// flushed to zero (SSE FTZ and DAZ). The guard restores the caller's environment when it ends.
#pragma once

#include <cfenv>

namespace velt::platform {

// Real-time: fegetenv/fesetenv and two MXCSR accesses, no system call.
class DenormalsFlushedScope {
 public:
  DenormalsFlushedScope() noexcept;
  ~DenormalsFlushedScope();
  DenormalsFlushedScope(const DenormalsFlushedScope&) = delete;
  DenormalsFlushedScope& operator=(const DenormalsFlushedScope&) = delete;

 private:
  std::fenv_t saved_;
};

}  // namespace velt::platform
