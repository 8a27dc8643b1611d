// The process entry: engine mode, or the scan worker with `--scan-one <path>`.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "engine_client.h"

namespace {

// Runs the engine with `arguments`, descriptor 3 reading an empty file (an engine sees the channel
// end at once and exits 0) or closed, standard error discarded. The exit status; -1 when it did not
// end within 20 seconds.
int run_engine(const std::string& arguments, const std::string& channel = "3</dev/null") {
  const std::string command = "timeout 20 '" + velt::client::default_engine_path() + "' " + arguments + " " +
                              channel + " 2>/dev/null";
  const int status = std::system(command.c_str());
  if (!WIFEXITED(status) || WEXITSTATUS(status) == 124) return -1;
  return WEXITSTATUS(status);
}

// The worker finds no bundle there and says so with status 1 (the worker's own tests are in Tests/scanner).
TEST(EngineEntry, ScanOneWithAPathRunsTheWorker) { EXPECT_EQ(run_engine("--scan-one /x/A.clap"), 1); }

TEST(EngineEntry, ScanOneAloneOrOtherArgumentsStartTheEngine) {
  EXPECT_EQ(run_engine("--scan-one"), 0);
  EXPECT_EQ(run_engine("--verbose extra"), 0);
  EXPECT_EQ(run_engine("/x/A.clap --scan-one"), 0);
}

TEST(EngineEntry, AnEngineStartedWithoutAControlChannelEndsAtOnce) { EXPECT_EQ(run_engine("", "3<&-"), 0); }

}  // namespace
