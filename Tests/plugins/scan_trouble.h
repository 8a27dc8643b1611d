// What a scan test plug-in does wrong when its code first runs (CLAP: the entry's init; VST3:
// GetPluginFactory), for the scanner's tests: hang, crash with SIGSEGV, abort, or print stray text on
// standard output (a plain line, one that looks like a record, and one without a line feed), or start
// a process that outlives the scan worker by three seconds and inherits whatever it may.
// A hanging plug-in first appends its process id to the file named by VELT_SCAN_TEST_PID_FILE, so a
// test can see that it was killed.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace velt_scan_test {

enum class ScanTrouble : int { none = 0, hang = 1, segv = 2, abort = 3, chatter = 4, linger = 5 };

inline void act_out(ScanTrouble trouble) {
  switch (trouble) {
    case ScanTrouble::none:
      return;
    case ScanTrouble::hang:
      if (const char* file = std::getenv("VELT_SCAN_TEST_PID_FILE")) {
        if (std::FILE* out = std::fopen(file, "a")) {
          std::fprintf(out, "%d\n", static_cast<int>(getpid()));
          std::fclose(out);
        }
      }
      for (;;) pause();
    case ScanTrouble::segv:
      raise(SIGSEGV);
      return;
    case ScanTrouble::abort:
      std::abort();
    case ScanTrouble::chatter:
      std::printf("stray line from a chatty plug-in\n");
      std::printf("clap\tvelt.test.fake\tFake\tNobody\tfx\t\n");
      std::fflush(stdout);
      if (write(STDOUT_FILENO, "text without a line feed", 24) < 0) {}
      return;
    case ScanTrouble::linger: {
      char sleep_path[] = "/bin/sleep";
      char seconds[] = "3";
      char* argv[] = {sleep_path, seconds, nullptr};
      pid_t pid = -1;
      posix_spawn(&pid, sleep_path, nullptr, nullptr, argv, environ);
      return;
    }
  }
}

}  // namespace velt_scan_test
