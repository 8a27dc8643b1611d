// What the header bar sends and lays out, apart from drawing.
#include <gtest/gtest.h>

#include "gui/header_model.h"

namespace mosk::gui::header {
namespace {

const Json kTwoFactoryOneMine = {{"preset", "X"},
                                 {"factory", {{{"id", "a"}, {"name", "A"}}, {{"id", "b"}, {"name", "B"}}}},
                                 {"mine", {"X"}}};

TEST(HeaderStepping, WrapsAroundFromTheCurrentPreset) {
  EXPECT_EQ(step_action(kTwoFactoryOneMine, 1), "preset:a");
  EXPECT_EQ(step_action(kTwoFactoryOneMine, -1), "preset:b");
}

TEST(HeaderStepping, FromAPresetInNeitherListForwardIsFirstAndBackIsLast) {
  Json content = kTwoFactoryOneMine;
  content["preset"] = "Unknown";
  EXPECT_EQ(step_action(content, 1), "preset:a");
  EXPECT_EQ(step_action(content, -1), "mine:X");
  EXPECT_EQ(step_action(Json::object(), 1), std::nullopt);
}

TEST(HeaderStepping, AFactoryPresetWinsOverAUserPresetOfTheSameName) {
  const Json content = {{"preset", "A"}, {"factory", {{{"id", "a"}, {"name", "A"}}}}, {"mine", {"A"}}};
  EXPECT_EQ(current_action(content), "preset:a");
  EXPECT_EQ(current_action(Json::object()), "mine:");
}

TEST(HeaderMenus, FactoryFoldersNestAndAnEmptyListSaysNoPresets) {
  const Json content = {{"factory",
                         {{{"id", "1"}, {"name", "One"}, {"folder", "Bass/Warm"}},
                          {{"id", "2"}, {"name", "Two"}, {"folder", "Bass/Warm"}},
                          {{"id", "3"}, {"name", "Three"}, {"folder", "Bass"}}}}};
  const auto items = presets_menu(content);
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[0].title, "Factory");
  EXPECT_EQ(items[1].folder, (std::vector<std::string>{"Bass", "Warm"}));
  EXPECT_EQ(items[2].folder, (std::vector<std::string>{"Bass", "Warm"}));
  EXPECT_EQ(items[3].folder, (std::vector<std::string>{"Bass"}));

  const auto empty = presets_menu(Json::object());
  ASSERT_EQ(empty.size(), 1u);
  EXPECT_EQ(empty[0].title, "No Presets");
  EXPECT_FALSE(empty[0].enabled);
}

TEST(HeaderMenus, TheMoreMenuNamesDefaultWithoutAPresetAndEnablesSavingOnlyUserPresets) {
  auto items = more_menu(Json::object());
  EXPECT_EQ(items[1].title, "Save \u201cDefault\u201d");
  EXPECT_FALSE(items[1].enabled);
  EXPECT_FALSE(items[9].enabled);
  EXPECT_FALSE(items[5].enabled);  // Paste Settings without "canPaste"
  items = more_menu({{"mine", {"Default"}}, {"canPaste", true}, {"generic", true}});
  EXPECT_TRUE(items[1].enabled);
  EXPECT_TRUE(items[9].enabled);
  EXPECT_TRUE(items[5].enabled);
  EXPECT_TRUE(items[7].checked);
  std::vector<std::string> actions;
  for (const auto& item : items) actions.push_back(item.action);
  EXPECT_EQ(actions, (std::vector<std::string>{"save-as", "save", "revert", "", "copy-settings", "paste-settings", "",
                                               "generic", "", "delete-preset"}));
}

TEST(HeaderLayout, ThePresetButtonShrinksOnNarrowStripsButNeverBelow96) {
  EXPECT_EQ(layout(1200, 52, 900).preset_width, 176);
  EXPECT_EQ(layout(720, 52, 110).preset_width, 176);
  EXPECT_EQ(layout(900, 52, 500).preset_width, 176 - (500 + 95 + 12 + 64 + 176 + 12 + 64 + 8 - 900));
  EXPECT_EQ(layout(600, 52, 900).preset_width, 96);
  const Layout narrow = layout(720, 52, 110);
  EXPECT_EQ(narrow.more_x, 720 - 8 - 32);
  EXPECT_EQ(narrow.next_x + 32 + 12, narrow.power_x);
  EXPECT_EQ(narrow.button_y, 9.5);
}

TEST(HeaderLayout, PathTextsShareTheSpace) {
  EXPECT_EQ(share_path_space(200, 50, 60).input, 50);
  EXPECT_EQ(share_path_space(100, 30, 200).output, 70);
  EXPECT_EQ(share_path_space(100, 200, 30).input, 70);
  EXPECT_EQ(share_path_space(100, 200, 300).output, 50);
}

TEST(HeaderPrompt, NamesAreTrimmedAndBlankNamesAreEmpty) {
  EXPECT_EQ(trimmed("  My Preset \n"), "My Preset");
  EXPECT_EQ(trimmed(" \t\n "), "");
}

}  // namespace
}  // namespace mosk::gui::header
