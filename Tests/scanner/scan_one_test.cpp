// The scan worker on its own: `velt-engine --scan-one <path>` prints one line per plug-in of the
// bundle and exits 0, or says why on standard error and exits 1; what a plug-in prints never reaches
// the lines.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "engine_client.h"
#include "spawn_process.h"
#include "read_to_end.h"
#include "unique_fd.h"

namespace velt {
namespace {

using testing::read_to_end;

namespace fs = std::filesystem;

const fs::path kTestPlugins = VELT_TEST_PLUGIN_DIR;
const fs::path kZamClap = fs::path(VELT_TRIXIE_ROOT) / "usr" / "lib" / "clap";

struct WorkerRun {
  int status = -1;  // exit status, or 128 + signal
  std::string out;
  std::string err;
};

WorkerRun run_worker(const std::string& bundle) {
  int out[2], err[2];
  EXPECT_EQ(pipe2(out, O_CLOEXEC), 0);
  EXPECT_EQ(pipe2(err, O_CLOEXEC), 0);
  UniqueFd out_read(out[0]), out_write(out[1]), err_read(err[0]), err_write(err[1]);
  SpawnOptions options;
  const std::string engine = client::default_engine_path();
  options.arguments = {engine, "--scan-one", bundle};
  options.descriptors = {{out_write.get(), STDOUT_FILENO}, {err_write.get(), STDERR_FILENO}};
  const auto pid = spawn_process(engine, options);
  out_write.reset();
  err_write.reset();
  WorkerRun run;
  if (!pid) return run;
  run.out = read_to_end(out_read.get());  // small outputs: the pipes never fill
  run.err = read_to_end(err_read.get());
  const auto status = wait_for_exit(*pid);
  if (status) run.status = WIFEXITED(*status) ? WEXITSTATUS(*status) : 128 + WTERMSIG(*status);
  return run;
}

int line_count(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

TEST(ScanOne, ARealPluginGivesOneLineOfSixFields) {
  const WorkerRun run = run_worker((kZamClap / "ZamCompX2.clap").string());
  EXPECT_EQ(run.status, 0) << run.err;
  ASSERT_EQ(line_count(run.out), 1) << run.out;
  EXPECT_TRUE(run.out.starts_with("clap\t")) << run.out;
  EXPECT_NE(run.out.find("\tZamCompX2\tDamien Zammit\t"), std::string::npos) << run.out;
  EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\t'), 5);
}

TEST(ScanOne, EveryPluginOfAMultiPluginBundleIsListed) {
  const std::pair<const char*, int> bundles[] = {{"trio.clap", 3}, {"three_classes.vst3", 2}};
  for (const auto& [bundle, count] : bundles) {
    const WorkerRun run = run_worker((kTestPlugins / bundle).string());
    EXPECT_EQ(run.status, 0) << bundle << ": " << run.err;
    EXPECT_EQ(line_count(run.out), count) << bundle << ": " << run.out;
    EXPECT_TRUE(run.out.starts_with(std::string(bundle).ends_with(".clap") ? "clap\t" : "vst3\t")) << run.out;
  }
}

TEST(ScanOne, WhatAPluginPrintsGoesToStandardErrorNotIntoTheLines) {
  for (const char* bundle : {"scan_chatter.clap", "scan_chatter.vst3"}) {
    const WorkerRun run = run_worker((kTestPlugins / bundle).string());
    EXPECT_EQ(run.status, 0) << bundle;
    EXPECT_EQ(line_count(run.out), 1) << bundle << ": " << run.out;
    EXPECT_EQ(run.out.find("stray"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("velt.test.fake"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\tScan Trouble\t"), std::string::npos) << run.out;
    EXPECT_NE(run.err.find("stray line from a chatty plug-in"), std::string::npos) << run.err;
  }
}

TEST(ScanOne, TabsAndLineFeedsInNamesBecomeBlanks) {
  for (const char* bundle : {"odd_name.clap", "odd_name.vst3"}) {
    const WorkerRun run = run_worker((kTestPlugins / bundle).string());
    EXPECT_EQ(run.status, 0) << bundle;
    ASSERT_EQ(line_count(run.out), 1) << bundle << ": " << run.out;
    EXPECT_NE(run.out.find("\tOdd Name Here\tVelt Tests\t"), std::string::npos) << run.out;
  }
}

TEST(ScanOne, ABundleThatCannotBeListedSaysWhyAndExitsOne) {
  const std::string not_plugin = "/x/readme.txt";
  const std::string missing = "/nonexistent/A.clap";
  const std::string init_fails = (kTestPlugins / "entry_init_fails.clap").string();
  const std::pair<std::string, std::string> cases[] = {
      {not_plugin, "scan-one: " + not_plugin + ": Cannot detect the plugin format from '" + not_plugin + "'.\n"},
      {missing, "scan-one: " + missing + ": Plugin path does not exist: " + missing + "\n"},
      {init_fails, "scan-one: " + init_fails + ": clap_entry.init() failed.\n"},
  };
  for (const auto& [bundle, message] : cases) {
    const WorkerRun run = run_worker(bundle);
    EXPECT_EQ(run.status, 1) << bundle;
    EXPECT_EQ(run.out, "") << bundle;
    EXPECT_EQ(run.err, message) << bundle;
  }
}

TEST(ScanOne, ABundleThatCrashesOrAbortsEndsTheWorkerWithoutLines) {
  for (const char* bundle : {"scan_segv.clap", "scan_abort.clap", "scan_segv.vst3", "scan_abort.vst3"}) {
    const WorkerRun run = run_worker((kTestPlugins / bundle).string());
    EXPECT_NE(run.status, 0) << bundle;
    EXPECT_EQ(run.out, "") << bundle;
  }
}

}  // namespace
}  // namespace velt
