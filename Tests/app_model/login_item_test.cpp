#include "login_item.h"

#include "scratch_dir.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <fstream>
#include <sstream>

namespace velt::app {
namespace {

TEST(LoginItem, ExecArgumentsAreQuotedAsDesktopEntriesWant) {
  struct Case {
    std::string argument;
    std::string exec;
  };
  const std::vector<Case> cases = {
      {"/opt/Velt.app/Contents/MacOS/Velt", "/opt/Velt.app/Contents/MacOS/Velt"},
      {"/home/me/My Apps/Velt", "\"/home/me/My Apps/Velt\""},
      {"/home/me/100%/Velt", "/home/me/100%%/Velt"},
      {"/home/me/a$b`c\"d/Velt", R"("/home/me/a\\$b\\`c\\"d/Velt")"},
      // A literal backslash is escaped for the quotes and again for the value: four in the file.
      {"/home/me/back\\slash", R"("/home/me/back\\\\slash")"},
      {"/home/me/it's", "\"/home/me/it's\""},
      {"/home/me/new\nline", "\"/home/me/new\\nline\""},
      {"", "\"\""},
  };
  for (const Case& c : cases) EXPECT_EQ(desktop_exec_argument(c.argument), c.exec) << c.argument;
}

TEST(LoginItem, TheEntryLivesInTheConfigFoldersAutostart) {
  ::setenv("XDG_CONFIG_HOME", "/tmp/velt-config", 1);
  EXPECT_EQ(login_item_path(), "/tmp/velt-config/autostart/velt.desktop");
  ::setenv("XDG_CONFIG_HOME", "relative", 1);
  ::setenv("HOME", "/home/someone", 1);
  EXPECT_EQ(login_item_path(), "/home/someone/.config/autostart/velt.desktop");
}

TEST(LoginItem, OpenAtLoginWritesTheEntryAndTurningItOffRemovesIt) {
  velt::testing::ScratchDir folder;
  const auto entry = folder.path() / "config" / "autostart" / "velt.desktop";
  ASSERT_TRUE(set_open_at_login(true, "/opt/My Velt/Velt", entry));
  std::ifstream in(entry);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("[Desktop Entry]\nType=Application\nName=Velt\n"), std::string::npos) << text.str();
  EXPECT_NE(text.str().find("\nExec=\"/opt/My Velt/Velt\"\n"), std::string::npos) << text.str();

  ASSERT_TRUE(set_open_at_login(false, "/opt/My Velt/Velt", entry));
  EXPECT_FALSE(std::filesystem::exists(entry));
  EXPECT_TRUE(set_open_at_login(false, "/opt/My Velt/Velt", entry));  // already off

  // A file where the autostart folder should be: an error naming it.
  std::ofstream(folder.path() / "blocked") << "x";
  const auto refused = set_open_at_login(true, "/opt/Velt", folder.path() / "blocked" / "velt.desktop");
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().find((folder.path() / "blocked").string()), std::string::npos) << refused.error();
}

}  // namespace
}  // namespace velt::app
