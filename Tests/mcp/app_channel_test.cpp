// Tool calls through the app's agent socket, against the stand-in app.
#include "mcp_harness.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace velt::mcp::testing {
namespace {

const std::string kNotRunning = "Velt is not running; open_velt opens it.";
const std::string kNoAnswer = "Velt did not answer in time.";

struct ToolOutcome {
  std::string text;
  bool isError;
  bool operator==(const ToolOutcome&) const = default;
};

void PrintTo(const ToolOutcome& outcome, std::ostream* out) {
  *out << (outcome.isError ? "error " : "result ") << '"' << outcome.text << '"';
}

ToolOutcome outcomeOf(const Json& callResult) { return {resultText(callResult), resultIsError(callResult)}; }

// One call of `tool` against a stand-in app that answers with `step`.
ToolOutcome callAgainst(const std::string& step, const Environment& settings = {}, const std::string& tool = "chains") {
  TestHome home;
  StandinApp app(home, {step});
  EXPECT_TRUE(app.listening());
  McpServer server(home, settings);
  const ToolOutcome outcome = outcomeOf(server.callTool(tool));
  const McpServer::Ending ending = server.finish();
  EXPECT_EQ(ending.status, 0);
  EXPECT_EQ(ending.errors, "");
  return outcome;
}

TEST(AppChannel, EveryToolButOpenVeltSaysNotRunningWhenNoAppListens) {
  TestHome home;
  McpServer server(home);
  const Json list = server.request({{"jsonrpc", "2.0"}, {"id", 0}, {"method", "tools/list"}});
  int asked = 0;
  for (const Json& tool : list["result"]["tools"]) {
    if (tool["name"] == "open_velt") continue;
    EXPECT_EQ(outcomeOf(server.callTool(tool["name"])), (ToolOutcome{kNotRunning, true})) << tool["name"];
    ++asked;
  }
  EXPECT_EQ(asked, 28);
  EXPECT_EQ(server.finish().errors, "");
}

TEST(AppChannel, AStaleSocketFileWithoutAnAppMeansNotRunning) {
  TestHome home;
  { StandinApp app(home, {"reply {\"result\":1}"}); }  // killed: its socket file stays behind
  McpServer server(home);
  EXPECT_EQ(outcomeOf(server.callTool("status")), (ToolOutcome{kNotRunning, true}));
}

TEST(AppChannel, ASocketPathLongerThan103BytesCountsAsNotRunningEvenWhileTheAppRuns) {
  struct Case {
    std::size_t pathBytes;
    ToolOutcome outcome;
  };
  for (const Case& c : {Case{103, {"reached", false}}, Case{104, {kNotRunning, true}}, Case{107, {kNotRunning, true}}}) {
    TestHome probe;
    const std::size_t fixed = probe.socketPath().size() - std::string("data").size();
    ASSERT_LT(fixed + 2, c.pathBytes);
    std::string nested = "d/" + std::string(c.pathBytes - fixed - 2, 'x');
    TestHome home(nested);
    ASSERT_EQ(home.socketPath().size(), c.pathBytes);
    StandinApp app(home, {R"(reply {"result":"reached"})"});
    ASSERT_TRUE(app.listening()) << home.socketPath();
    McpServer server(home);
    EXPECT_EQ(outcomeOf(server.callTool("status")), c.outcome) << c.pathBytes << " bytes";
  }
}

TEST(AppChannel, FindsTheSocketUnderHomeWhenXdgDataHomeIsUnsetOrRelative) {
  for (const std::optional<std::string>& xdgDataHome : {std::optional<std::string>(), std::optional<std::string>("relative/data")}) {
    TestHome home(".local/share");
    StandinApp app(home, {R"(reply {"result":"reached"})"}, {{"XDG_DATA_HOME", std::nullopt}});
    ASSERT_TRUE(app.listening());
    ASSERT_TRUE(std::filesystem::exists(home.root() / ".local/share/Velt/agent.sock"));
    McpServer server(home, {{"XDG_DATA_HOME", xdgDataHome}});
    EXPECT_EQ(outcomeOf(server.callTool("status")), (ToolOutcome{"reached", false})) << xdgDataHome.value_or("unset");
  }
}

TEST(AppChannel, RequestsCarryVersionIdOpAndTheArgumentsUnchanged) {
  TestHome home;
  StandinApp app(home, {"reply {}", "reply {}", "reply {}"});
  McpServer server(home);
  const Json arguments = {{"chain", "c-1"}, {"name", "Delay/Echo ü"}, {"position", 2}, {"gain", 0.1},
                          {"openWindow", true}, {"extra", {{"nested", Json::array({1, nullptr})}}}};
  server.callTool("insert_plugin", arguments);
  server.request({{"jsonrpc", "2.0"}, {"id", 1}, {"method", "tools/call"}, {"params", {{"name", "undo"}}}});
  server.request({{"jsonrpc", "2.0"}, {"id", 2}, {"method", "tools/call"}, {"params", {{"name", "redo"}, {"arguments", "not an object"}}}});
  server.finish();
  EXPECT_EQ(app.wait(), 0);
  const std::vector<Json> requests = home.receivedRequests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0], (Json{{"v", 1}, {"id", 1}, {"op", "insert_plugin"}, {"args", arguments}}));
  EXPECT_EQ(requests[1], (Json{{"v", 1}, {"id", 1}, {"op", "undo"}, {"args", Json::object()}}));
  EXPECT_EQ(requests[2], (Json{{"v", 1}, {"id", 1}, {"op", "redo"}, {"args", Json::object()}}));
}

TEST(AppChannel, ResultsOfEveryJsonTypeBecomeTheirText) {
  struct Case {
    std::string step;
    std::string text;
  };
  const std::vector<Case> cases = {
      {R"(reply {"result":{"b":[true,false],"a":0.1}})", R"({"a":0.1,"b":[true,false]})"},
      {R"(reply {"result":[1,"two",null,2.5,{"y":1,"x":{"d":0.30000000000000004,"c":1e21}}]})",
       R"([1,"two",null,2.5,{"x":{"c":1e+21,"d":0.30000000000000004},"y":1}])"},
      {R"(reply {"result":"Loaded Delay/Echo, \"v2\"."})", R"(Loaded Delay/Echo, "v2".)"},
      {R"(reply {"result":""})", ""},
      {R"(reply {"result":42})", "42"},
      {R"(reply {"result":-7.25})", "-7.25"},
      {R"(reply {"result":1.0})", "1"},
      {R"(reply {"result":18446744073709551615})", "18446744073709551615"},
      {R"(reply {"result":true})", "true"},
      {R"(reply {"result":null})", "null"},
      {R"(reply {"result":{}})", "{}"},
      {R"(reply {"result":[]})", "[]"},
      {R"(reply {"result":{"path":"/Library/Audio","tab":"a\tb","ctl":"\u0001","é":"ü"}})",
       R"({"ctl":"\u0001","path":"/Library/Audio","tab":"a\tb","é":"ü"})"},
      {R"(reply {})", "null"},
      {R"(reply {"error":5})", "null"},
      {R"(reply {"error":5,"result":"kept"})", "kept"},
      {R"(reply {"result":"first","other":1})", "first"},
      {R"(raw {"result":"no line feed before the end"})", "no line feed before the end"},
  };
  for (const Case& c : cases) EXPECT_EQ(callAgainst(c.step), (ToolOutcome{c.text, false})) << c.step;
}

TEST(AppChannel, AppErrorsAndUnreadableRepliesAreErrorResults) {
  struct Case {
    std::string step;
    std::string text;
  };
  const std::vector<Case> cases = {
      {R"(reply {"error":"There is no chain c-9."})", "There is no chain c-9."},
      {R"(reply {"error":"","result":1})", ""},
      {R"(raw {"error":"Cut short, still whole."})", "Cut short, still whole."},
      {"close", kNoAnswer},
      {R"(raw {"result":[1,2)", kNoAnswer},
      {"reply not json", kNoAnswer},
      {R"(reply ["result",1])", kNoAnswer},
      {R"(reply "result")", kNoAnswer},
  };
  for (const Case& c : cases) EXPECT_EQ(callAgainst(c.step), (ToolOutcome{c.text, true})) << c.step;
}

TEST(AppChannel, AnAppThatNeverAnswersTimesOut) {
  // VELT_MCP_TIMEOUT_MS stands in for the 30-second receive time-out.
  EXPECT_EQ(callAgainst("silent", {{"VELT_MCP_TIMEOUT_MS", "300"}}), (ToolOutcome{kNoAnswer, true}));
}

TEST(ToolCall, UnknownOrMissingToolNamesAreErrorResults) {
  TestHome home;
  McpServer server(home);
  EXPECT_EQ(outcomeOf(server.callTool("foo")), (ToolOutcome{"Velt has no tool \"foo\".", true}));
  EXPECT_EQ(outcomeOf(server.callTool("Status")), (ToolOutcome{"Velt has no tool \"Status\".", true}));
  const Json noName = server.request({{"jsonrpc", "2.0"}, {"id", 1}, {"method", "tools/call"}, {"params", Json::object()}});
  EXPECT_EQ(outcomeOf(noName["result"]), (ToolOutcome{"Velt has no tool \"\".", true}));
  const Json numberName = server.request(
      {{"jsonrpc", "2.0"}, {"id", 2}, {"method", "tools/call"}, {"params", {{"name", 5}}}});
  EXPECT_EQ(outcomeOf(numberName["result"]), (ToolOutcome{"Velt has no tool \"\".", true}));
}

TEST(ToolCall, ASuccessfulResultHasOneTextItemAndNoIsErrorMember) {
  TestHome home;
  StandinApp app(home, {R"(reply {"result":{"state":"Processing"}})"});
  McpServer server(home);
  const Json result = server.callTool("status");
  EXPECT_EQ(result, (Json{{"content", Json::array({{{"type", "text"}, {"text", R"({"state":"Processing"})"}}})}}));
}

}  // namespace
}  // namespace velt::mcp::testing
