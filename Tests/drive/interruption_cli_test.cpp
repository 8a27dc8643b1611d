// SIGINT (Ctrl+C) and SIGTERM while a velt-drive command holds a shared block: the command ends as if
// the signal had ended it (128 + the signal), says so, and leaves no shared-memory object and no file
// behind. The slow gain takes two seconds to save its state or read its value, so the signal comes
// while velt-drive waits on the engine.
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>

#include <gtest/gtest.h>

#include "run_program.h"
#include "scratch_dir_test.h"

namespace velt::drive::testing {
namespace {

using InterruptionCli = ScratchDirTest;

const std::string kTestPlugins = std::string(VELT_TEST_PLUGIN_DIR) + "/";

TEST_F(InterruptionCli, EveryCommandWithASharedBlockCleansUpOnASignal) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int signal_number;
  };
  const Case cases[] = {
      {"state save", {"state", "save", kTestPlugins + "slow_gain.clap", "--out", path("state.json")}, SIGINT},
      {"params --set", {"params", kTestPlugins + "slow_gain.clap", "--set", "Gain=0.5"}, SIGTERM},
      {"edit", {"edit", kTestPlugins + "stereo_gain.clap"}, SIGINT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), VELT_DRIVE_PROGRAM);
    const pid_t pid = start_program(args, dir_.string());
    ASSERT_GT(pid, 0);
    for (int tries = 0; tries < 2000 && shared_memory_of(pid).empty(); ++tries) usleep(10000);
    ASSERT_FALSE(shared_memory_of(pid).empty()) << slurp(path("stderr.txt"));
    ::kill(pid, c.signal_number);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by the signal itself";
    EXPECT_EQ(WEXITSTATUS(status), 128 + c.signal_number);
    const std::string said = slurp(path("stderr.txt"));
    EXPECT_NE(said.find(c.signal_number == SIGINT ? "interrupted by SIGINT" : "interrupted by SIGTERM"), std::string::npos) << said;
    EXPECT_TRUE(shared_memory_of(pid).empty());
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir_)) files.push_back(entry.path().filename().string());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"stderr.txt", "stdout.txt"}));
  }
}

}  // namespace
}  // namespace velt::drive::testing
