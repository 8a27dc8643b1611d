#include "scanner/scan_one.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>

#include "adapter.h"
#include "scanner/scan_record.h"

namespace velt {
namespace {

void report(const std::string& path, const std::string& message) {
  std::fprintf(stderr, "scan-one: %s: %s\n", path.c_str(), message.c_str());
}

bool write_all(int fd, const std::string& text) {
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    written += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

int scan_one_main(const std::string& path) {
  // The records get a descriptor of their own; standard output becomes standard error. Whatever the
  // plug-in prints while it loads, with or without a line feed, lands in the engine's diagnostics and
  // never in the middle of a record. The records' descriptor is close-on-exec: a process the plug-in
  // starts must not keep the engine's pipe open.
  const int records = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
  if (records < 0 || ::dup2(STDERR_FILENO, STDOUT_FILENO) < 0) return 1;

  auto adapter = mosk::make_adapter(path);
  if (!adapter) {
    report(path, adapter.error().message);
    return 1;
  }
  const mosk::LoadStatus loaded = (*adapter)->load(path, "");
  if (!loaded.ok) report(path, loaded.error.message);
  if (!loaded.ok && !(*adapter)->isMultiPlugin()) return 1;

  const bool clap = path.size() > 5 && path.ends_with(".clap");
  std::string lines;
  for (const mosk::BundlePluginRef& plugin : (*adapter)->enumerate())
    lines += scan_record_line(clap ? "clap" : "vst3", plugin, (*adapter)->discovers_presets());
  std::fflush(stdout);
  if (!write_all(records, lines)) return 1;
  // The adapter is left as it is: the process ends now, and a plug-in whose unloading hangs or crashes
  // must not undo a listing that is already written.
  (void)adapter->release();
  return 0;
}

}  // namespace velt
