// The scan kept between runs: written whole or not at all, read back as written, a damaged file moved
// aside, and a fingerprint of the plug-in folders that changes whenever a plug-in does.
#include "kept_scan.h"
#include "scratch_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

namespace velt::agent {
namespace {

namespace fs = std::filesystem;
using velt::testing::ScratchDir;

void write_file(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

TEST(KeptScan, IsReadBackAsItWasWritten) {
  ScratchDir scratch;
  const fs::path file = scratch.path() / "plugins.json";
  EXPECT_EQ(load_kept_scan(file).value_or(KeptScan{}), std::optional<KeptScan>());
  const KeptScan scan{"0123abcd", {{"clap", "/usr/lib/clap/ZamGate.clap", "com.zamaudio.ZamGate", "ZamGate", "Damien Zammit", "dynamics", true},
                                   {"vst3", "/v/Ü.vst3", "u", "Ünïcode", "", "", false}}};
  ASSERT_TRUE(save_kept_scan(file, scan));
  auto loaded = load_kept_scan(file);
  ASSERT_TRUE(loaded && *loaded);
  EXPECT_EQ((*loaded)->fingerprint, scan.fingerprint);
  EXPECT_EQ((*loaded)->plugins, scan.plugins);
  // Rewritten through a temporary file: nothing else is left in the folder.
  ASSERT_TRUE(save_kept_scan(file, KeptScan{"ff", {}}));
  EXPECT_EQ(std::distance(fs::directory_iterator(scratch.path()), fs::directory_iterator()), 1);
  EXPECT_EQ((*load_kept_scan(file))->fingerprint, "ff");
}

TEST(KeptScan, AFileThatCannotBeReadIsMovedAsideWithAMessage) {
  const std::vector<std::string> damaged = {"", "{\"version\":1,\"fingerprint\":\"ab\",\"plugins\":[", "[1,2]",
                                            "{\"version\":2,\"fingerprint\":\"ab\",\"plugins\":[]}",
                                            "{\"version\":1,\"plugins\":[]}"};
  for (const std::string& text : damaged) {
    ScratchDir scratch;
    const fs::path file = scratch.path() / "plugins.json";
    write_file(file, text);
    auto loaded = load_kept_scan(file);
    ASSERT_FALSE(loaded) << text;
    EXPECT_EQ(loaded.error(), "The kept plug-in list " + file.string() + " could not be read (it is not a plug-in list this Velt wrote); it was moved to " +
                                  file.string() + ".unreadable and the plug-ins will be scanned again.");
    EXPECT_FALSE(fs::exists(file));
    std::ifstream aside(file.string() + ".unreadable");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(aside), {}), text);
    EXPECT_EQ(load_kept_scan(file).value_or(KeptScan{}), std::optional<KeptScan>());
  }
}

TEST(KeptScan, TheFingerprintChangesWhenAPlugInIsAddedRemovedOrReplacedAndOnlyThen) {
  ScratchDir scratch;
  const fs::path vst3 = scratch.path() / "vst3";
  const fs::path clap = scratch.path() / "clap";
  const fs::path module = vst3 / "Vendor" / "Gain.vst3" / "Contents" / "x86_64-linux" / "Gain.so";
  write_file(module, "one");
  write_file(clap / "Delay.clap", "clap");
  const std::vector<fs::path> folders = {vst3, clap, scratch.path() / "missing"};
  std::string last = plugin_folders_fingerprint(folders);
  EXPECT_EQ(plugin_folders_fingerprint(folders), last);

  struct Change {
    const char* what;
    std::function<void()> make;
  };
  const std::vector<Change> changes = {
      {"a bundle's module rewritten in place", [&] { write_file(module, "two!"); }},
      {"a bundle's module replaced by another file",
       [&] {
         write_file(module.string() + ".new", "two!");
         fs::rename(module.string() + ".new", module);
       }},
      {"a plug-in added", [&] { write_file(clap / "Reverb.clap", "clap"); }},
      {"a plug-in removed", [&] { fs::remove(clap / "Delay.clap"); }},
      {"a plug-in renamed", [&] { fs::rename(clap / "Reverb.clap", clap / "Hall.clap"); }},
      {"a missing folder made", [&] { write_file(scratch.path() / "missing" / "X.clap", "x"); }},
  };
  for (const Change& change : changes) {
    change.make();
    const std::string now = plugin_folders_fingerprint(folders);
    EXPECT_NE(now, last) << change.what;
    last = now;
  }
  // Another order of folders is another set of places the scan looks first.
  EXPECT_NE(plugin_folders_fingerprint({clap, vst3, scratch.path() / "missing"}), last);
}

TEST(KeptScan, ThePlugInFoldersAreTheScannersFollowingHomeAndClapPath) {
  const char* home = std::getenv("HOME");
  const std::vector<fs::path> folders = plugin_folders();
  EXPECT_EQ(folders.front(), "/usr/lib/vst3");
  EXPECT_NE(std::find(folders.begin(), folders.end(), fs::path("/usr/lib/clap")), folders.end());
  if (home && *home) EXPECT_NE(std::find(folders.begin(), folders.end(), fs::path(std::string(home) + "/.clap")), folders.end());
}

}  // namespace
}  // namespace velt::agent
