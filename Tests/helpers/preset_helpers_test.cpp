#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <optional>
#include <string>

#include "adapter_support/preset_helpers.h"

namespace {

using namespace mosk;
namespace fs = std::filesystem;

// Points HOME at a fresh folder for the test and puts it back afterwards.
class PresetFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* home = std::getenv("HOME")) saved_home_ = home;
    home_ = fs::temp_directory_path() /
            ("velt-presets-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(home_);
    fs::create_directories(home_);
    ::setenv("HOME", home_.c_str(), 1);
  }
  void TearDown() override {
    if (saved_home_) {
      ::setenv("HOME", saved_home_->c_str(), 1);
    } else {
      ::unsetenv("HOME");
    }
    fs::remove_all(home_);
  }

  fs::path product_folder(const std::string& vendor, const std::string& product) const {
    return home_ / "Library/Audio/Presets" / vendor / product;
  }

  static void touch(const fs::path& file) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "preset";
  }

  fs::path home_;
  std::optional<std::string> saved_home_;
};

std::vector<std::string> names_of(const std::vector<PresetEntry>& entries) {
  std::vector<std::string> names;
  for (const auto& e : entries) names.push_back(e.folder + "|" + e.name);
  return names;
}

TEST_F(PresetFolder, ListsFilesOfTheBaseFolderFirstThenSubfoldersWithTheirRelativePath) {
  const auto base = product_folder("Acme", "Verb");
  touch(base / "Warm.aupreset");
  touch(base / "Bass/Deep.aupreset");
  touch(base / "Bass/Sub/Low.aupreset");

  const auto entries = preset_files("Acme", "Verb", ".aupreset");
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].name, "Warm");
  EXPECT_EQ(entries[0].folder, "");
  EXPECT_EQ(entries[0].id, "file:" + (base / "Warm.aupreset").string());
  EXPECT_EQ(entries[1].name, "Deep");
  EXPECT_EQ(entries[1].folder, "Bass");
  EXPECT_EQ(entries[2].name, "Low");
  EXPECT_EQ(entries[2].folder, "Bass/Sub");
}

TEST_F(PresetFolder, MatchesTheExtensionByteForByteOnly) {
  const auto base = product_folder("Acme", "Verb");
  touch(base / "Loud.AUPRESET");
  touch(base / "Other.vstpreset");
  touch(base / "Archive.aupreset.bak");
  touch(base / "Plain");
  touch(base / "Kept.aupreset");
  EXPECT_EQ(names_of(preset_files("Acme", "Verb", ".aupreset")), (std::vector<std::string>{"|Kept"}));
}

TEST_F(PresetFolder, TakesTheExtensionFromTheLastDotOfTheFileName) {
  const auto base = product_folder("Acme", "Verb");
  touch(base / "Big.Room.aupreset");
  EXPECT_EQ(names_of(preset_files("Acme", "Verb", ".aupreset")), (std::vector<std::string>{"|Big.Room"}));
}

TEST_F(PresetFolder, OrdersUpperCaseBeforeLowerCaseWithinAFolder) {
  const auto base = product_folder("Acme", "Verb");
  touch(base / "warm.aupreset");
  touch(base / "Warm.aupreset");
  touch(base / "Alpha.aupreset");
  EXPECT_EQ(names_of(preset_files("Acme", "Verb", ".aupreset")),
            (std::vector<std::string>{"|Alpha", "|Warm", "|warm"}));
}

TEST_F(PresetFolder, DoesNotFollowSymbolicLinksToFolders) {
  const auto base = product_folder("Acme", "Verb");
  touch(base / "Own.aupreset");
  touch(home_ / "elsewhere/Foreign.aupreset");
  fs::create_directory_symlink(home_ / "elsewhere", base / "Linked");
  EXPECT_EQ(names_of(preset_files("Acme", "Verb", ".aupreset")), (std::vector<std::string>{"|Own"}));
}

TEST_F(PresetFolder, GivesNothingForAMissingFolderOrAnEmptyVendorOrProduct) {
  touch(product_folder("Acme", "Verb") / "Warm.aupreset");
  EXPECT_TRUE(preset_files("Acme", "Other", ".aupreset").empty());
  EXPECT_TRUE(preset_files("", "Verb", ".aupreset").empty());
  EXPECT_TRUE(preset_files("Acme", "", ".aupreset").empty());
}

TEST_F(PresetFolder, ReadsVst3PresetsFromTheHiddenVst3FolderOfHome) {
  const auto base = home_ / ".vst3/presets/Acme/Verb";
  touch(base / "Room.vstpreset");
  touch(product_folder("Acme", "Verb") / "NotHere.vstpreset");
  EXPECT_EQ(names_of(preset_files("Acme", "Verb", ".vstpreset")), (std::vector<std::string>{"|Room"}));
}

TEST_F(PresetFolder, ReadsOnlyTheSharedFoldersWhenHomeIsUnset) {
  ::unsetenv("HOME");
  EXPECT_EQ(preset_roots(".aupreset"), (std::vector<std::string>{"/Library/Audio/Presets"}));
  EXPECT_EQ(preset_roots(".vstpreset"),
            (std::vector<std::string>{"/usr/share/vst3/presets", "/usr/local/share/vst3/presets"}));
}

TEST_F(PresetFolder, ReadsTheUserFolderBeforeTheSharedOnes) {
  EXPECT_EQ(preset_roots(".aupreset"),
            (std::vector<std::string>{(home_ / "Library/Audio/Presets").string(), "/Library/Audio/Presets"}));
  EXPECT_EQ(preset_roots(".vstpreset").front(), (home_ / ".vst3/presets").string());
}

// ---- sort_presets ----

TEST(SortPresets, OrdersByFolderThenNameAsUnsignedBytes) {
  std::vector<PresetEntry> entries{
      {"1", "b", "Pads"}, {"2", "Z", ""}, {"3", "\xC3\xA9t\xC3\xA9", ""}, {"4", "a", "Pads"},
      {"5", "x", "Bass"}, {"6", "A", ""}, {"7", "x", "Bass/Sub"},         {"8", "x", "bass"},
  };
  sort_presets(entries);
  std::vector<std::string> ids;
  for (const auto& e : entries) ids.push_back(e.id);
  // Empty folder first; "A" < "Z" < bytes >= 0x80; "Bass" < "Bass/Sub" (prefix first) < "Pads" < "bass".
  EXPECT_EQ(ids, (std::vector<std::string>{"6", "2", "3", "5", "7", "4", "1", "8"}));
}

// ---- real_choices ----

struct ChoicesCase {
  const char* label;
  std::vector<std::string> reported;
  std::vector<std::string> kept;
};

class RealChoices : public ::testing::TestWithParam<ChoicesCase> {};

TEST_P(RealChoices, KeepsOnlyMeaningfulDistinctPresetsInOrder) {
  const auto& c = GetParam();
  std::vector<PresetEntry> entries;
  for (std::size_t i = 0; i < c.reported.size(); ++i) entries.push_back({std::to_string(i), c.reported[i], ""});
  std::vector<std::string> kept;
  for (const auto& e : real_choices(entries)) kept.push_back(e.name);
  EXPECT_EQ(kept, c.kept) << c.label;
}

INSTANTIATE_TEST_SUITE_P(
    Cleaning, RealChoices,
    ::testing::Values(
        ChoicesCase{"nothing reported", {}, {}},
        ChoicesCase{"all the same name", {"Default", "Default", "Default"}, {}},
        ChoicesCase{"a single preset", {"Init"}, {}},
        ChoicesCase{"one left after dropping punctuation", {"Init", "-"}, {}},
        ChoicesCase{"two distinct names", {"Init", "Bright"}, {"Init", "Bright"}},
        ChoicesCase{"empty, blank and control names go", {"", "   ", "\x01\x02", "--", "Init", "Bright"},
                    {"Init", "Bright"}},
        ChoicesCase{"a non-ASCII name stays", {"\xC3\xA9", "\xE2\x80\x94"}, {"\xC3\xA9", "\xE2\x80\x94"}},
        ChoicesCase{"a digit is enough", {"1", "2"}, {"1", "2"}},
        ChoicesCase{"repeats after a different first name stay", {"A", "B", "A"}, {"A", "B", "A"}},
        ChoicesCase{"names differing in case are different", {"init", "Init"}, {"init", "Init"}}));

}  // namespace
