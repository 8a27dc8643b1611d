// velt-drive scan, and --plugin naming a plug-in by its scanned name, as programs against the real
// engine scanning a home folder made for the test.
#include <stdlib.h>

#include <algorithm>
#include <filesystem>

#include <gtest/gtest.h>

#include "chain_session.h"
#include "run_program.h"
#include "scratch_dir_test.h"

namespace velt::drive {
namespace {

namespace fs = std::filesystem;
using testing::ProgramResult;

const std::string kDrive = VELT_DRIVE_PROGRAM;
const fs::path kTestPlugins = VELT_TEST_PLUGIN_DIR;

// The scratch folder is HOME, with the three-plug-in CLAP bundle in its .clap folder (and, with
// `twice`, again in a second folder of CLAP_PATH). velt-drive and its engine inherit that.
class ScanCli : public testing::ScratchDirTest {
 protected:
  void SetUp() override {
    ScratchDirTest::SetUp();
    for (const char* name : {"HOME", "CLAP_PATH", "XDG_CACHE_HOME"})
      if (const char* value = getenv(name)) saved_.emplace_back(name, value);
    unsetenv("XDG_CACHE_HOME");
    fs::create_directories(dir_ / ".clap");
    fs::create_symlink(kTestPlugins / "trio.clap", dir_ / ".clap" / "trio.clap");
    setenv("HOME", dir_.c_str(), 1);
    setenv("CLAP_PATH", "", 1);
  }
  void TearDown() override {
    unsetenv("CLAP_PATH");
    for (const auto& [name, value] : saved_) setenv(name.c_str(), value.c_str(), 1);
    ScratchDirTest::TearDown();
  }
  void addSecondCopy() {
    fs::create_directories(dir_ / "more");
    fs::create_symlink(kTestPlugins / "trio.clap", dir_ / "more" / "trio.clap");
    setenv("CLAP_PATH", (dir_ / "more").c_str(), 1);
  }
  ProgramResult drive(std::vector<std::string> args) const { return run_in_scratch(kDrive, std::move(args)); }
  std::string trio() const { return (dir_ / ".clap" / "trio.clap").string(); }

 private:
  std::vector<std::pair<std::string, std::string>> saved_;
};

TEST_F(ScanCli, ListsTheInstalledPluginsAsATableOrAsJson) {
  const ProgramResult table = drive({"scan"});
  ASSERT_EQ(table.status, 0) << table.err;
  EXPECT_TRUE(table.out.starts_with("FORMAT")) << table.out;
  for (const char* text : {"Trio First", "Trio Second", "#velt.test.trio.third"})
    EXPECT_NE(table.out.find(text), std::string::npos) << text;
  EXPECT_NE(table.out.find(trio() + "#velt.test.trio.first\n"), std::string::npos) << table.out;

  const ProgramResult json = drive({"scan", "--json"});
  ASSERT_EQ(json.status, 0) << json.err;
  const Json records = Json::parse(json.out, nullptr, false);
  ASSERT_TRUE(records.is_array()) << json.out;
  Json ours = Json::array();
  for (const Json& record : records)
    if (record.value("path", "") == trio()) ours.push_back(record);
  ASSERT_EQ(ours.size(), 3u);
  EXPECT_EQ(ours[0], (Json{{"format", "clap"}, {"path", trio()}, {"uid", "velt.test.trio.first"},
                           {"name", "Trio First"}, {"vendor", "Velt Tests"}, {"category", "reverb"},
                           {"discoversPresets", false}}));
}

TEST_F(ScanCli, APluginMayBeNamedByItsScannedNameWhenNoOtherHasIt) {
  const ProgramResult found = drive({"params", "Trio Second"});
  EXPECT_EQ(found.status, 0) << found.err;
  EXPECT_TRUE(found.out.starts_with("Trio Second")) << found.out;

  const ProgramResult unknown = drive({"params", "No Such Plug-in"});
  EXPECT_EQ(unknown.status, 1);
  EXPECT_NE(unknown.err.find("no installed plug-in is named \"No Such Plug-in\""), std::string::npos) << unknown.err;

  addSecondCopy();
  const ProgramResult twice = drive({"params", "Trio Second"});
  EXPECT_EQ(twice.status, 1);
  EXPECT_NE(twice.err.find("several installed plug-ins are named \"Trio Second\""), std::string::npos) << twice.err;
  EXPECT_NE(twice.err.find(trio() + "#velt.test.trio.second"), std::string::npos) << twice.err;
}

TEST_F(ScanCli, AScanThatFindsNothingSaysWhereItLooked) {
  fs::remove(dir_ / ".clap" / "trio.clap");
  const std::string mine = (dir_ / "mine").string();
  setenv("CLAP_PATH", mine.c_str(), 1);
  const ProgramResult table = drive({"scan"});
  if (table.status == 0 && !table.out.empty()) GTEST_SKIP() << "plug-ins installed outside the test's home:\n" << table.out;
  EXPECT_EQ(table.status, 0) << table.err;
  for (const std::string& text : std::vector<std::string>{"no plug-ins found", "VST3:\n    /usr/lib/vst3", (dir_ / ".clap").string() + "\n",
                                  mine + "   (no such folder)", "CLAP_PATH is \"" + mine + "\"", "Audio Units:"})
    EXPECT_NE(table.err.find(text), std::string::npos) << text << " in:\n" << table.err;
  const ProgramResult json = drive({"scan", "--json"});
  EXPECT_EQ(json.out, "[]\n");
  EXPECT_NE(json.err.find("no plug-ins found"), std::string::npos) << json.err;
  unsetenv("CLAP_PATH");
  EXPECT_NE(drive({"scan"}).err.find("CLAP_PATH is not set"), std::string::npos);
}

TEST_F(ScanCli, NamesAreFoundInTheKeptScanUntilAPluginFolderChanges) {
  // Each scan examines the hanging plug-in, which notes its process id in a file and is stopped soon.
  fs::create_symlink(kTestPlugins / "scan_hang.clap", dir_ / ".clap" / "scan_hang.clap");
  setenv("VELT_SCAN_TEST_PID_FILE", path("scans").c_str(), 1);
  setenv("VELT_SCAN_WAIT_BUDGET", "3", 1);
  const auto scans = [&] {
    const std::string text = testing::slurp(path("scans"));
    return std::count(text.begin(), text.end(), '\n');
  };
  const ProgramResult first = drive({"params", "Trio Second"});
  EXPECT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(scans(), 1);
  EXPECT_TRUE(fs::exists(dir_ / ".cache" / "velt-drive" / "plugins.json"));
  const ProgramResult again = drive({"params", "Trio First"});
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(scans(), 1) << "the kept scan was not used";

  // A plug-in installed since: the folder changed, so the next lookup scans and finds it.
  fs::create_symlink(kTestPlugins / "stereo_gain.clap", dir_ / ".clap" / "stereo_gain.clap");
  const ProgramResult installed = drive({"params", "Stereo Gain"});
  EXPECT_EQ(installed.status, 0) << installed.err;
  EXPECT_EQ(scans(), 2);
  // scan itself always scans, and keeps what it found.
  EXPECT_EQ(drive({"scan"}).status, 0);
  EXPECT_EQ(scans(), 3);
  EXPECT_EQ(drive({"params", "Stereo Gain"}).status, 0);
  EXPECT_EQ(scans(), 3);
  unsetenv("VELT_SCAN_TEST_PID_FILE");
  unsetenv("VELT_SCAN_WAIT_BUDGET");
}

TEST_F(ScanCli, WhatPluginsPrintWhileExaminedShowsOnlyWithVerbose) {
  fs::create_symlink(kTestPlugins / "scan_chatter.clap", dir_ / ".clap" / "scan_chatter.clap");
  const ProgramResult quiet = drive({"scan"});
  EXPECT_EQ(quiet.status, 0) << quiet.err;
  EXPECT_NE(quiet.out.find("Trio First"), std::string::npos) << quiet.out;
  EXPECT_EQ(quiet.err.find("stray line from a chatty plug-in"), std::string::npos) << quiet.err;
  const ProgramResult verbose = drive({"scan", "-v"});
  EXPECT_EQ(verbose.status, 0) << verbose.err;
  EXPECT_NE(verbose.err.find("stray line from a chatty plug-in"), std::string::npos) << verbose.err;
}

}  // namespace
}  // namespace velt::drive
