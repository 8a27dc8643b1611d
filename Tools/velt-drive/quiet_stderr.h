// The plug-ins' own chatter while a scan examines them (the scan workers' standard error is the
// engine's, and the engine's is ours) kept off the terminal: while a QuietStandardError lives, our
// standard error points at /dev/null, so an engine started meanwhile inherits that; ours comes back
// when it goes. velt-drive is one thread, so nothing of its own is lost in between.
#pragma once

#include "unique_fd.h"

namespace velt::drive {

class QuietStandardError {
 public:
  explicit QuietStandardError(bool quiet);  // false: leaves standard error as it is
  ~QuietStandardError();
  QuietStandardError(const QuietStandardError&) = delete;
  QuietStandardError& operator=(const QuietStandardError&) = delete;

 private:
  UniqueFd saved_;
};

}  // namespace velt::drive
