// The open_velt tool: answering with the running app's status, and starting the app from the bundle
// around velt-mcp when it is not running.
#include "mcp_harness.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace velt::mcp::testing {
namespace {
namespace fs = std::filesystem;

const std::string kFirstStatus = R"(reply {"result":{"state":"Not Processing"}})";
const std::string kSecondStatus = R"(reply {"result":{"state":"Processing"}})";
const Json kStatusRequest = {{"v", 1}, {"id", 1}, {"op", "status"}, {"args", Json::object()}};

class OpenVeltTest : public ::testing::Test {
 protected:
  // Calls open_velt on a velt-mcp at `program` and returns the call result.
  Json openVelt(const fs::path& program, const Environment& settings = {}, const std::string& argv0 = "") {
    McpServer server(home, settings, program.string(), argv0);
    const Json result = server.callTool("open_velt");
    const McpServer::Ending ending = server.finish();
    EXPECT_EQ(ending.status, 0);
    EXPECT_EQ(ending.errors, "");
    return result;
  }

  // A copy of velt-mcp that does not live inside an app bundle.
  fs::path looseProgram() {
    fs::create_directories(home.root() / "bin");
    const fs::path program = home.root() / "bin" / "velt-mcp";
    fs::copy_file(veltMcpProgram(), program);
    return program;
  }

  TestHome home;
};

TEST_F(OpenVeltTest, WhileTheAppRunsAsksStatusTwiceAndAnswersTheSecond) {
  StandinApp app(home, {kFirstStatus, kSecondStatus});
  ASSERT_TRUE(app.listening());
  const Json result = openVelt(looseProgram());
  EXPECT_FALSE(resultIsError(result));
  EXPECT_EQ(resultText(result), R"({"state":"Processing"})");
  EXPECT_EQ(app.wait(), 0);
  EXPECT_EQ(home.receivedRequests(), (std::vector<Json>{kStatusRequest, kStatusRequest}));
}

TEST_F(OpenVeltTest, OutsideAnAppBundleFailsAtOnceWhenTheAppIsNotRunning) {
  const Json result = openVelt(looseProgram());
  EXPECT_TRUE(resultIsError(result));
  EXPECT_EQ(resultText(result), "This helper is not inside Velt.app, so it cannot open Velt.");
}

TEST_F(OpenVeltTest, StartsTheBundlesExecutableAndAnswersWithItsStatus) {
  for (const PlistFormat format : {PlistFormat::Xml, PlistFormat::Binary}) {
    const fs::path parent = home.root() / (format == PlistFormat::Xml ? "xml" : "binary");
    home.writeScript({kFirstStatus, kSecondStatus});
    const Json result = openVelt(makeAppBundle(parent, "Velt Stand-in", format));
    EXPECT_FALSE(resultIsError(result)) << resultText(result);
    EXPECT_EQ(resultText(result), R"({"state":"Processing"})");
    EXPECT_EQ(home.receivedRequests(), (std::vector<Json>{kStatusRequest, kStatusRequest}));
    ASSERT_TRUE(home.waitForStandinToEnd());
    fs::remove(home.root() / "requests.log");
  }
}

TEST_F(OpenVeltTest, WaitsForAnAppThatStartsSlowly) {
  home.writeScript({kFirstStatus, kSecondStatus});
  const Json result = openVelt(makeAppBundle(home.root()), {{"VELT_STANDIN_DELAY_MS", "1500"}});
  EXPECT_FALSE(resultIsError(result)) << resultText(result);
  EXPECT_EQ(resultText(result), R"({"state":"Processing"})");
}

TEST_F(OpenVeltTest, FollowsASymbolicLinkToTheProgramInsideTheBundle) {
  home.writeScript({kFirstStatus, kSecondStatus});
  const fs::path inside = makeAppBundle(home.root() / "Applications");
  fs::create_directories(home.root() / "bin");
  fs::create_symlink(inside, home.root() / "bin" / "velt-mcp");
  const Json result = openVelt(home.root() / "bin" / "velt-mcp");
  EXPECT_EQ(resultText(result), R"({"state":"Processing"})");
}

TEST_F(OpenVeltTest, FindsTheBundleWhenStartedByBareNameThroughPath) {
  // A first argument without a slash is no path relative to the current folder; the program's own
  // executable is taken instead.
  home.writeScript({kFirstStatus, kSecondStatus});
  const Json result = openVelt(makeAppBundle(home.root()), {}, "velt-mcp");
  EXPECT_EQ(resultText(result), R"({"state":"Processing"})");
}

TEST_F(OpenVeltTest, GivesUpWhenTheStartedAppNeverAnswers) {
  // An empty script makes the stand-in exit at once without answering. VELT_MCP_OPEN_POLL_MS stands
  // in for the 250 ms between the 60 tries.
  home.writeScript({});
  const Json result = openVelt(makeAppBundle(home.root()), {{"VELT_MCP_OPEN_POLL_MS", "10"}});
  EXPECT_TRUE(resultIsError(result));
  EXPECT_EQ(resultText(result), "Velt did not answer within fifteen seconds of opening.");
}

TEST_F(OpenVeltTest, ReportsWhyTheAppCouldNotBeStarted) {
  struct Case {
    std::string name;
    std::function<void(const fs::path& contents)> breakBundle;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"executable missing", [](const fs::path& contents) { fs::remove(contents / "MacOS" / "Velt"); },
       "Velt could not be opened: No such file or directory"},
      {"executable not runnable",
       [](const fs::path& contents) { fs::permissions(contents / "MacOS" / "Velt", fs::perms::owner_read); },
       "Velt could not be opened: Permission denied"},
      {"Info.plist missing", [](const fs::path& contents) { fs::remove(contents / "Info.plist"); },
       "Velt could not be opened: its Info.plist could not be read."},
      {"Info.plist not a property list",
       [](const fs::path& contents) { std::ofstream(contents / "Info.plist") << "CFBundleExecutable = Velt"; },
       "Velt could not be opened: its Info.plist could not be read."},
      {"Info.plist without CFBundleExecutable",
       [](const fs::path& contents) {
         std::ofstream(contents / "Info.plist") << "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>"
                                                   "<key>CFBundleName</key><string>Velt</string></dict></plist>";
       },
       "Velt could not be opened: its Info.plist names no CFBundleExecutable."},
  };
  for (const Case& c : cases) {
    const fs::path parent = home.root() / c.name;
    const fs::path program = makeAppBundle(parent);
    c.breakBundle(parent / "Velt.app" / "Contents");
    const Json result = openVelt(program);
    EXPECT_TRUE(resultIsError(result)) << c.name;
    EXPECT_EQ(resultText(result), c.text) << c.name;
  }
}

TEST_F(OpenVeltTest, DoesNotStartASecondAppWhenTheRunningOneAnswersStatusWithAnError) {
  // The bundle's executable is missing, so starting it would fail the call; instead the running
  // app is asked again until it gives its status.
  StandinApp app(home, {R"(reply {"error":"Busy."})", kFirstStatus, kSecondStatus});
  ASSERT_TRUE(app.listening());
  const fs::path program = makeAppBundle(home.root());
  fs::remove(home.root() / "Velt.app" / "Contents" / "MacOS" / "Velt");
  const Json result = openVelt(program, {{"VELT_MCP_OPEN_POLL_MS", "10"}});
  EXPECT_FALSE(resultIsError(result)) << resultText(result);
  EXPECT_EQ(resultText(result), R"({"state":"Processing"})");
}

}  // namespace
}  // namespace velt::mcp::testing
