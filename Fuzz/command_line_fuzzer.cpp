// Control lines through the command dispatcher of a fresh Host, one line per line feed of the input;
// the events go to /dev/null. The seeds name the CLAP test plug-ins by relative paths
// ("./stereo_gain.clap"), so the target runs in their folder.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <string_view>

#include "host/command_dispatch.h"
#include "host/host.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (::chdir(VELT_TEST_PLUGIN_DIR) != 0) return 1;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const int sink = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  velt::engine::Host host("/nonexistent/velt-engine", sink);
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    velt::engine::handle_line(host, rest.substr(0, end));
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return 0;
}
