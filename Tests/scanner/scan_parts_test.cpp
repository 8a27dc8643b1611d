// The scanner's parts without a worker: the record lines, the plug-in folders and how bundles are
// collected from them, and the Audio Unit listing from Info.plist.
#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "au/au_component_codes.h"
#include "plist_fixture.h"
#include "scanner/audio_unit_listing.h"
#include "scanner/plugin_folders.h"
#include "scanner/scan_record.h"
#include "scratch_dir.h"

namespace velt {
namespace {

namespace fs = std::filesystem;
using testing::PlistFormat;
using testing::ScratchDir;
using testing::write_plist;

// Sets (or, with nullopt, removes) an environment variable for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = getenv(name)) old_ = old;
    if (value) setenv(name, value->c_str(), 1);
    else unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_) setenv(name_, old_->c_str(), 1);
    else unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(ScanRecord, ALineHasSixFieldsWithTabsAndLineBreaksBlankedInUidNameAndVendor) {
  const mosk::BundlePluginRef plugin{"id\t1", "Odd\tName\nHere", "Velt\rTests", "dynamics"};
  EXPECT_EQ(scan_record_line("clap", plugin, true), "clap\tid 1\tOdd Name Here\tVelt Tests\tdynamics\tpresets\n");
  EXPECT_EQ(scan_record_line("vst3", plugin, false), "vst3\tid 1\tOdd Name Here\tVelt Tests\tdynamics\t\n");
}

TEST(ScanRecord, OnlyCompleteLinesOfExactlySixFieldsAreRecords) {
  const std::string output =
      "clap\ta\tA\tMaker\tfx\tpresets\n"
      "clap\tfive\tfields\tonly\there\n"
      "\n"
      "clap\tseven\t1\t2\t3\t4\t5\n"
      "stray text\n"
      "vst3\tb\tB\t\t\tno\n"
      "clap\tc\tC\tMaker\tfx\t";  // no line feed: not a line
  const std::vector<ScannedPlugin> records = parse_scan_output(output, "/p/X.clap");
  const std::vector<ScannedPlugin> expected = {
      {"clap", "/p/X.clap", "a", "A", "Maker", "fx", true},
      {"vst3", "/p/X.clap", "b", "B", "", "", false},
  };
  EXPECT_EQ(records, expected);
  EXPECT_TRUE(parse_scan_output("", "/p/X.clap").empty());
}

TEST(PluginFolders, SystemFoldersComeFirstThenHomeThenClapPath) {
  {
    ScopedEnv home("HOME", "/home/someone");
    ScopedEnv clap_path("CLAP_PATH", "/opt/a::/opt/b:");
    EXPECT_EQ(vst3_folders(), (std::vector<std::string>{"/usr/lib/vst3", "/usr/local/lib/vst3", "/home/someone/.vst3"}));
    EXPECT_EQ(clap_folders(), (std::vector<std::string>{"/usr/lib/clap", "/usr/local/lib/clap", "/home/someone/.clap",
                                                         "/opt/a", "/opt/b"}));
    EXPECT_EQ(audio_unit_folders(),
              (std::vector<std::string>{"/Library/Audio/Plug-Ins/Components",
                                        "/home/someone/Library/Audio/Plug-Ins/Components", "/System/Library/Components"}));
  }
  {
    ScopedEnv home("HOME", std::nullopt);
    ScopedEnv clap_path("CLAP_PATH", std::nullopt);
    EXPECT_EQ(vst3_folders(), (std::vector<std::string>{"/usr/lib/vst3", "/usr/local/lib/vst3"}));
    EXPECT_EQ(clap_folders(), (std::vector<std::string>{"/usr/lib/clap", "/usr/local/lib/clap"}));
    EXPECT_EQ(audio_unit_folders(),
              (std::vector<std::string>{"/Library/Audio/Plug-Ins/Components", "/System/Library/Components"}));
  }
}

// A bundle is a folder with Contents; a folder named like one without Contents is a plain folder, walked
// for the plug-ins inside (Debian ships a CLAP plug-in as the folder ProM.clap holding the module ProM.clap).
TEST(PluginFolders, BundlesAreCollectedByNameDepthFirstIncludingBundlesInsideBundles) {
  ScratchDir dir;
  const fs::path root = dir.path() / "plugins";
  for (const char* folder : {"b.clap/Contents/Inner.clap/Contents", "a/deep/c.clap/Contents", "Z.clap/Contents", "d.CLAP",
                             "e.clap.txt", "ProM.clap", "Empty.clap"})
    fs::create_directories(root / folder);
  std::ofstream(root / "a" / "f.clap");
  std::ofstream(root / "ProM.clap" / "ProM.clap");
  fs::create_directories(dir.path() / "elsewhere" / "hidden.clap");
  fs::create_directory_symlink(dir.path() / "elsewhere", root / "g-link");
  fs::create_symlink(root / "a" / "f.clap", root / "h-link.clap");

  const std::string r = root.string();
  EXPECT_EQ(collect_bundles_recursively(r, ".clap"),
            (std::vector<std::string>{r + "/ProM.clap/ProM.clap", r + "/Z.clap", r + "/a/deep/c.clap", r + "/a/f.clap",
                                      r + "/b.clap", r + "/b.clap/Contents/Inner.clap", r + "/h-link.clap"}))
      << "case-sensitive extension; linked folders are not walked into";
  EXPECT_EQ(collect_bundles(r, ".clap"), (std::vector<std::string>{r + "/Z.clap", r + "/b.clap", r + "/h-link.clap"}));
  EXPECT_TRUE(collect_bundles_recursively(r + "/missing", ".clap").empty());
}

TEST(PluginFolders, AFolderThatCannotBeReadIsSkipped) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads every folder";
  ScratchDir dir;
  fs::create_directories(dir.path() / "closed" / "x.clap");
  fs::create_directories(dir.path() / "open.clap" / "Contents");
  fs::permissions(dir.path() / "closed", fs::perms::none);
  EXPECT_EQ(collect_bundles_recursively(dir.path().string(), ".clap"),
            (std::vector<std::string>{(dir.path() / "open.clap").string()}));
  fs::permissions(dir.path() / "closed", fs::perms::owner_all);
}

// The codes are read as the Audio Unit adapter reads them (one function), so each uid listed is one it loads.
TEST(FourCharacterCode, StringsGiveTheirFirstFourBytesNumbersSpellTheirBytes) {
  struct Case {
    PlistValue value;
    std::string code;
  } cases[] = {
      {{std::string("aufx")}, "aufx"},
      {{std::string("ab  ")}, "ab"},
      {{std::string("ab")}, "ab"},
      {{std::string(" a b ")}, " a b"},
      {{std::string("LongCode")}, "Long"},
      {{std::string("")}, ""},
      {{PlistValue::Integer{0x61756678}}, "aufx"},              // 'aufx'
      {{PlistValue::Integer{0x0141420A}}, "?AB?"},              // bytes outside 32..126
      {{PlistValue::Integer{0x41420043}}, "AB"},                // ends at the first zero byte
      {{PlistValue::Integer{0x1'61756678}}, "aufx"},            // the low 32 bits
      {{double(0x61756678)}, "aufx"},
      {{true}, ""},
      {{PlistValue::Array{}}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(mosk::au::four_char_text(mosk::au::four_char_code(c.value)), c.code);
}

// An Info.plist with the given AudioComponents entries (XML dict bodies).
std::string audio_components(const std::vector<std::string>& entries) {
  std::string body = "<dict><key>AudioComponents</key><array>";
  for (const std::string& entry : entries) body += entry;
  return body + "</array></dict>";
}

std::string component(const std::string& type, const std::string& subtype, const std::string& manufacturer,
                      const std::string& name) {
  return "<dict><key>type</key>" + type + "<key>subtype</key>" + subtype + "<key>manufacturer</key>" + manufacturer +
         (name.empty() ? "" : "<key>name</key>" + name) + "</dict>";
}

TEST(AudioUnitListing, EffectsAreListedWithVendorSplitAndCodesSpelled) {
  const std::string body = audio_components({
      component("<string>aufx</string>", "<string>comp</string>", "<string>Velt</string>",
                "<string>Velt Audio: Squeeze: Hard</string>"),
      component("<string>aumu</string>", "<string>syn1</string>", "<string>Velt</string>", "<string>Synth</string>"),
      component("<string>aumf</string>", "<integer>1684824431</integer>", "<string>Velt</string>",
                "<string>No Maker</string>"),                                    // subtype 'dlao'
      component("<string>aufx</string>", "<string>empt</string>", "<string>Velt</string>",
                "<string>Velt Audio: </string>"),                                // empty name: the subtype
      component("<string>aufx</string>", "<string>unnm</string>", "<string>Velt</string>", ""),
      component("<string>aufx</string>", "<string>tabs</string>", "<string>Velt</string>",
                "<string>Ve\tlt: Na\nme</string>"),
      component("<string>aufx</string>", "<string></string>", "<string>Velt</string>", "<string>No Subtype</string>"),
      component("<string>aufx</string>", "<string>nomf</string>", "<integer>0</integer>", "<string>No Maker Code</string>"),
      "<string>not a dictionary</string>",
  });
  ScratchDir dir;
  for (const auto format : {PlistFormat::Xml, PlistFormat::Binary}) {
    SCOPED_TRACE(format == PlistFormat::Xml ? "xml" : "binary");
    const fs::path bundle = dir.path() / (format == PlistFormat::Xml ? "Xml.component" : "Binary.component");
    ASSERT_TRUE(write_plist(bundle / "Contents" / "Info.plist", body, format));
    const std::string path = bundle.string();
    const std::vector<ScannedPlugin> expected = {
        {"au", path, "aufx:comp:Velt", "Squeeze: Hard", "Velt Audio", "", false},
        {"au", path, "aumf:dlao:Velt", "No Maker", "", "", false},
        {"au", path, "aufx:empt:Velt", "empt", "Velt Audio", "", false},
        {"au", path, "aufx:unnm:Velt", "unnm", "", "", false},
        {"au", path, "aufx:tabs:Velt", "Na me", "Ve lt", "", false},
    };
    EXPECT_EQ(audio_unit_records(path), expected);
  }
}

TEST(AudioUnitListing, BundlesWithoutAUsableComponentListGiveNothing) {
  ScratchDir dir;
  const std::pair<const char*, const char*> bundles[] = {
      {"NoList.component", "<dict><key>CFBundleName</key><string>x</string></dict>"},
      {"NotArray.component", "<dict><key>AudioComponents</key><string>x</string></dict>"},
      {"ArrayRoot.component", "<array/>"},
  };
  for (const auto& [name, body] : bundles) {
    ASSERT_TRUE(write_plist(dir.path() / name / "Contents" / "Info.plist", body, PlistFormat::Xml));
    EXPECT_TRUE(audio_unit_records((dir.path() / name).string()).empty()) << name;
  }
  fs::create_directories(dir.path() / "NoInfo.component" / "Contents");
  EXPECT_TRUE(audio_unit_records((dir.path() / "NoInfo.component").string()).empty());
}

}  // namespace
}  // namespace velt
