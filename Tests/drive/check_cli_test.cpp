// velt-drive check as plug-in authors and packagers run it: the real zam plug-ins hold every step a
// host meets, an in-tree plug-in that writes NaN fails the audio step with the exact message and the
// status is 1, every plug-in of a bundle is checked, and --all checks what the scan finds. Editors
// open on the test's X display.
#include <stdlib.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "chain_session.h"
#include "leak_check_off.h"
#include "scratch_dir_test.h"

namespace velt::drive::testing {
namespace {

namespace fs = std::filesystem;

const std::string kTestPlugins = std::string(VELT_TEST_PLUGIN_DIR) + "/";
const std::string kZam = std::string(VELT_TRIXIE_ROOT) + "/usr/lib/";

class CheckCli : public ScratchDirTest {
 protected:
  ProgramResult check(std::vector<std::string> args) const {
    args.insert(args.begin(), "check");
    return run_in_scratch(VELT_DRIVE_PROGRAM, std::move(args));
  }
};

// The result of `step` for the plug-in named `name` in check --json output.
Json step_of(const Json& checks, const std::string& name, const std::string& step) {
  for (const Json& check : checks)
    if (check.value("name", "") == name)
      for (const Json& s : check["steps"])
        if (s.value("step", "") == step) return s;
  return Json();
}

TEST_F(CheckCli, RealZamPluginsHoldEveryStepAHostMeets) {
  ASSERT_NE(getenv("DISPLAY"), nullptr) << "this test needs an X display (run it under xvfb-run)";
  const LeakCheckOffForEngines editors_leave_threads_behind;
  const ProgramResult result = check({kZam + "clap/ZamCompX2.clap", kZam + "vst3/ZamCompX2.vst3", kZam + "vst3/ZamDelay.vst3", "--json"});
  EXPECT_EQ(result.status, 0) << result.out << result.err;
  const Json checks = Json::parse(result.out, nullptr, false);
  ASSERT_TRUE(checks.is_array()) << result.out;
  ASSERT_EQ(checks.size(), 3u);
  for (const Json& c : checks) {
    SCOPED_TRACE(c.value("name", "") + " " + c.value("format", ""));
    EXPECT_TRUE(c.value("ok", false)) << c.dump(2);
    ASSERT_EQ(c["steps"].size(), 8u);
    for (const Json& s : c["steps"]) {
      if (c.value("name", "") == "ZamDelay" && s.value("step", "") == "audio") {
        EXPECT_EQ(s.value("result", ""), "skipped") << "ZamDelay is mono";
        continue;
      }
      EXPECT_EQ(s.value("result", ""), "held") << s.dump();
    }
  }
  EXPECT_EQ(step_of(checks, "ZamCompX2", "editor").value("detail", "").rfind("its own editor draws", 0), 0u) << checks.dump(2);
}

TEST_F(CheckCli, AFailingStepIsNamedWithItsMessageAndEveryPluginOfABundleIsChecked) {
  const ProgramResult result = check({kTestPlugins + "nan_writer.clap", kTestPlugins + "trio.clap"});
  EXPECT_EQ(result.status, 1) << result.err;
  const auto row = [&](const std::string& name) {
    const auto at = result.out.find("\n" + name + " (clap) ");
    return at == std::string::npos ? std::string() : result.out.substr(at + 1, result.out.find('\n', at + 1) - at - 1);
  };
  // SCAN LOAD PARAMS SET STATE AUDIO EDITOR UNLOAD: the audio column failed.
  EXPECT_NE(row("NaN Writer").find("ok       ok       ok       -        -        FAILED"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("  audio   failed: the output held non-finite samples in 375 of 375 periods"), std::string::npos)
      << result.out;
  for (const char* name : {"Trio First", "Trio Second", "velt.test.trio.third"}) {
    EXPECT_FALSE(row(name).empty()) << name << " in\n" << result.out;
    EXPECT_EQ(row(name).find("FAILED"), std::string::npos) << row(name);
  }

  const ProgramResult usage = check({});
  EXPECT_EQ(usage.status, 2);
  EXPECT_NE(usage.err.find("name the plug-ins to check, or --all"), std::string::npos) << usage.err;
  EXPECT_EQ(check({"--all", kTestPlugins + "trio.clap"}).status, 2);
  const ProgramResult missing = check({path("none.clap")});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.out.find("  scan    failed: the scan worker listed no plug-in of " + path("none.clap")), std::string::npos)
      << missing.out;
}

TEST_F(CheckCli, AllChecksEveryInstalledPlugin) {
  const char* home = getenv("HOME");
  const std::string saved_home = home ? home : "";
  fs::create_directories(dir_ / ".clap");
  fs::create_symlink(kTestPlugins + "stereo_gain.clap", dir_ / ".clap" / "stereo_gain.clap");
  setenv("HOME", dir_.c_str(), 1);
  setenv("CLAP_PATH", "", 1);
  const ProgramResult result = check({"--all", "--json"});
  setenv("HOME", saved_home.c_str(), 1);
  unsetenv("CLAP_PATH");
  EXPECT_EQ(result.status, 0) << result.err;
  const Json checks = Json::parse(result.out, nullptr, false);
  ASSERT_TRUE(checks.is_array()) << result.out;
  ASSERT_EQ(checks.size(), 1u) << result.out;
  EXPECT_EQ(checks[0].value("name", ""), "Stereo Gain");
  EXPECT_EQ(step_of(checks, "Stereo Gain", "state").value("result", ""), "held") << checks.dump(2);
}

}  // namespace
}  // namespace velt::drive::testing
