// velt-engine: the plug-in host the Velt app starts with its control channel on descriptor 3, or,
// started as `velt-engine --scan-one <path>`, a one-shot scan worker.
#include <fcntl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/host.h"
#include "own_executable.h"
#include "scanner/scan_one.h"

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "--scan-one") == 0) {
    const int status = velt::scan_one_main(argv[2]);
    // Ends at once, without running the loaded plug-in's exit-time code: the listing is written, and
    // a plug-in that crashes or hangs on its way out must not turn it into a failure.
    std::fflush(nullptr);
    std::_Exit(status);
  }

  // Without a control channel there is no app to serve: end as if it had closed the channel. Going on
  // would let the main loop's own descriptors take number 3 and be read as commands.
  if (::fcntl(velt::engine::Host::kControlFd, F_GETFD) < 0) return 0;

  // The scan starts its workers from this executable: argv[0] is only a bare name when the engine was
  // found through PATH.
  velt::engine::Host host(velt::own_executable_path(argc > 0 ? argv[0] : ""), velt::engine::Host::kControlFd);
  host.start();
  host.run();
  return 0;  // the channel closed; the Host releases every plug-in on the way out
}
