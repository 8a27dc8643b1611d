// Adapters of the same CLAP module share it: the entry's init runs once for all of them, and its
// deinit only after the last plug-in is gone. The entry_contract plug-in ends the process on a second
// init or on any call after deinit.
#include <gtest/gtest.h>

#include <filesystem>

#include "clap_test_support.h"

namespace {

namespace fs = std::filesystem;
using clap_test::loaded;
using clap_test::ResidentModule;
using clap_test::StereoBlock;
using clap_test::test_plugin;

// The entry's counters, read through a handle of the test's own.
struct EntryCounts {
  explicit EntryCounts(const std::string& path)
      : module(path), inits(module.function<int()>("velt_entry_inits")),
        deinits(module.function<int()>("velt_entry_deinits")) {}
  ResidentModule module;
  int (*inits)();
  int (*deinits)();
};

// Processes one block of 0.25 and tells whether the plug-in passed it through.
bool passes_through(mosk::PluginAdapter& adapter) {
  StereoBlock block(64);
  block.fill(0.25f);
  return block.process(adapter, 64) && block.out[0][63] == 0.25f && block.out[1][0] == 0.25f;
}

TEST(ClapSharedModule, TwoPluginsOfOneModuleInitItOnceAndTheLastOneDeinitsIt) {
  const std::string path = test_plugin("entry_contract.clap");
  EntryCounts entry(path);
  ASSERT_TRUE(entry.inits && entry.deinits);

  auto first = loaded(path);
  auto second = loaded(path);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(entry.inits(), 1);
  ASSERT_TRUE(first->live_prepare(48000, 64).ok);
  ASSERT_TRUE(second->live_prepare(48000, 64).ok);
  EXPECT_TRUE(passes_through(*first));
  EXPECT_TRUE(passes_through(*second));

  first->live_stop();
  first.reset();
  EXPECT_EQ(entry.deinits(), 0) << "the other plug-in still uses the module";
  for (int block = 0; block < 8; ++block) EXPECT_TRUE(passes_through(*second));
  EXPECT_EQ(second->identity().uid, "velt.test.entry-contract");

  second->live_stop();
  second.reset();
  EXPECT_EQ(entry.inits(), 1);
  EXPECT_EQ(entry.deinits(), 1);

  // A module left by its last plug-in is entered afresh by the next one.
  EXPECT_TRUE(loaded(path));
  EXPECT_EQ(entry.inits(), 2);
  EXPECT_EQ(entry.deinits(), 2);
}

TEST(ClapSharedModule, EveryPathThatNamesTheModuleFileSharesIt) {
  const std::string path = test_plugin("entry_contract.clap");
  EntryCounts entry(path);
  ASSERT_TRUE(entry.inits);
  const fs::path link = fs::temp_directory_path() / ("entry-contract-link-" + std::to_string(getpid()) + ".clap");
  fs::create_symlink(path, link);

  std::vector<std::unique_ptr<mosk::ClapAdapter>> adapters;
  for (const std::string& form : {path, link.string(), test_plugin("./entry_contract.clap"),
                                  test_plugin("../test-plugins/entry_contract.clap")}) {
    adapters.push_back(loaded(form));
    ASSERT_TRUE(adapters.back()) << form;
  }
  fs::remove(link);
  EXPECT_EQ(entry.inits(), 1);
  adapters.clear();
  EXPECT_EQ(entry.deinits(), 1);
}

TEST(ClapSharedModule, AFailedLoadOfTheSameModuleLeavesItEnteredForTheOthers) {
  const std::string path = test_plugin("entry_contract.clap");
  EntryCounts entry(path);
  ASSERT_TRUE(entry.deinits);
  auto working = loaded(path);
  ASSERT_TRUE(working);
  ASSERT_TRUE(working->live_prepare(48000, 64).ok);

  mosk::ClapAdapter failing;
  EXPECT_FALSE(failing.load(path, "velt.test.nope").ok);
  EXPECT_EQ(entry.deinits(), 0);
  EXPECT_TRUE(passes_through(*working));
  working->live_stop();
}

}  // namespace
