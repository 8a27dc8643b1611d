#include "quiet_stderr.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace velt::drive {

QuietStandardError::QuietStandardError(bool quiet) {
  if (!quiet) return;
  const UniqueFd nowhere(::open("/dev/null", O_WRONLY | O_CLOEXEC));
  std::fflush(stderr);
  saved_.reset(::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3));
  if (!nowhere.valid() || !saved_.valid() || ::dup2(nowhere.get(), STDERR_FILENO) < 0) saved_.reset();
}

QuietStandardError::~QuietStandardError() {
  if (!saved_.valid()) return;
  std::fflush(stderr);
  ::dup2(saved_.get(), STDERR_FILENO);
}

}  // namespace velt::drive
