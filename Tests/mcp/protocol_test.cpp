// The JSON-RPC side of velt-mcp, spoken to the real program over its standard input and output.
#include "mcp_harness.h"

#include <gtest/gtest.h>

namespace velt::mcp::testing {
namespace {

const Json kPingResponse = {{"jsonrpc", "2.0"}, {"id", "after"}, {"result", Json::object()}};
const std::string kPing = R"({"jsonrpc":"2.0","id":"after","method":"ping"})";

const std::string kInstructions =
    "Velt inserts audio plug-ins (Audio Units, VST3, CLAP) into everything this Mac plays. A chain pairs one input "
    "(an app, or All Apps) with one output (a device, or All Outputs) and holds plug-ins in order; only chains for "
    "the current output device are heard. These tools work the running Velt through the same code as its window: a "
    "change is heard at once and shows in Velt's window, and changes to chains, plug-ins and presets can be undone "
    "there or with undo. Start with status and chains: chains gives the ids the other tools take. You cannot hear "
    "the result; the person at the Mac can.";

class ProtocolTest : public ::testing::Test {
 protected:
  void TearDown() override {
    const McpServer::Ending ending = server.finish();
    EXPECT_EQ(ending.status, 0);
    EXPECT_EQ(ending.output, "") << "nothing but the answers the test read";
    EXPECT_EQ(ending.errors, "") << "velt-mcp never writes to standard error";
  }

  // The response to `line`, or nothing when the next output line is the answer to a ping sent after it.
  std::optional<Json> answerTo(const std::string& line) {
    EXPECT_TRUE(server.process().write(line + "\n"));
    const std::optional<Json> first = nextResponse(kPing);
    if (first == kPingResponse) return std::nullopt;
    EXPECT_EQ(nextResponse(""), kPingResponse);
    return first;
  }

  std::optional<Json> nextResponse(const std::string& lineToSend) {
    const std::optional<std::string> line = server.exchange(lineToSend);
    if (!line) return std::nullopt;
    return Json::parse(*line, nullptr, false);
  }

  TestHome home;
  McpServer server{home};
};

TEST_F(ProtocolTest, InitializeAnswersServerInfoCapabilitiesAndInstructions) {
  const Json response = server.request(
      {{"jsonrpc", "2.0"}, {"id", 1}, {"method", "initialize"}, {"params", {{"protocolVersion", "2025-11-25"}, {"capabilities", Json::object()}, {"clientInfo", {{"name", "test"}, {"version", "0"}}}}}});
  const Json expected = {{"jsonrpc", "2.0"},
                         {"id", 1},
                         {"result",
                          {{"protocolVersion", "2025-11-25"},
                           {"capabilities", {{"tools", Json::object()}}},
                           {"serverInfo", {{"name", "velt"}, {"version", "1"}}},
                           {"instructions", kInstructions}}}};
  EXPECT_EQ(response, expected);
}

TEST_F(ProtocolTest, InitializeAgreesOnAKnownVersionAndOffersTheNewestOtherwise) {
  struct Case {
    Json params;
    std::string answered;
  };
  const std::vector<Case> cases = {
      {{{"protocolVersion", "2025-11-25"}}, "2025-11-25"},
      {{{"protocolVersion", "2025-06-18"}}, "2025-06-18"},
      {{{"protocolVersion", "2025-03-26"}}, "2025-03-26"},
      {{{"protocolVersion", "2024-11-05"}}, "2024-11-05"},
      {{{"protocolVersion", "2099-01-01"}}, "2025-11-25"},
      {{{"protocolVersion", "2025-03-26 "}}, "2025-11-25"},
      {{{"protocolVersion", 20250326}}, "2025-11-25"},
      {Json::object(), "2025-11-25"},
      {Json::array({"2025-03-26"}), "2025-11-25"},  // params that are not an object count as empty
  };
  for (const Case& c : cases) {
    const Json response = server.request({{"jsonrpc", "2.0"}, {"id", 1}, {"method", "initialize"}, {"params", c.params}});
    EXPECT_EQ(response["result"]["protocolVersion"], c.answered) << c.params.dump();
  }
  // No params at all, and a second initialize, are answered as well.
  EXPECT_EQ(server.request({{"jsonrpc", "2.0"}, {"id", 2}, {"method", "initialize"}})["result"]["protocolVersion"],
            "2025-11-25");
}

TEST_F(ProtocolTest, MessagesWithoutAnIdGetNoAnswer) {
  for (const std::string& line : std::vector<std::string>{
           R"({"jsonrpc":"2.0","method":"notifications/initialized"})",
           R"({"jsonrpc":"2.0","method":"tools/call","params":{"name":"status"}})",
           R"({"jsonrpc":"2.0","method":"initialize","params":{}})",
           R"({"jsonrpc":"2.0","method":"no/such/method"})",
           R"({})",
       })
    EXPECT_EQ(answerTo(line), std::nullopt) << line;
}

TEST_F(ProtocolTest, EmptyLinesGetNoAnswer) {
  EXPECT_EQ(answerTo(""), std::nullopt);
  EXPECT_EQ(answerTo("\r"), std::nullopt) << "a CRLF line ending counts as the line ending";
}

TEST_F(ProtocolTest, ResponsesCarryTheRequestIdUnchanged) {
  for (const Json& id : {Json(7), Json(-3), Json(0), Json(2.5), Json("abc"), Json(""), Json(nullptr),
                        Json(std::uint64_t{18446744073709551615u}), Json({{"k", "v"}})}) {
    const Json response = server.request({{"jsonrpc", "2.0"}, {"id", id}, {"method", "ping"}});
    EXPECT_EQ(response, (Json{{"jsonrpc", "2.0"}, {"id", id}, {"result", Json::object()}})) << id.dump();
  }
}

TEST_F(ProtocolTest, AnIdNestedVeryDeeplyComesBackWhole) {
  const int depth = 100000;
  const std::string id = std::string(depth, '[') + "1" + std::string(depth, ']');
  const std::optional<std::string> line = server.exchange(R"({"jsonrpc":"2.0","method":"ping","id":)" + id + "}");
  ASSERT_TRUE(line);
  EXPECT_EQ(*line, R"({"id":)" + id + R"(,"jsonrpc":"2.0","result":{}})");
}

TEST_F(ProtocolTest, UnknownOrMissingMethodsAreMethodNotFound) {
  struct Case {
    std::string line;
    std::string message;
  };
  const std::vector<Case> cases = {
      {R"({"jsonrpc":"2.0","id":1,"method":"resources/list"})", "Method not found: resources/list"},
      {R"({"jsonrpc":"2.0","id":1,"method":"Ping"})", "Method not found: Ping"},
      {R"({"jsonrpc":"2.0","id":1,"method":"tools/list "})", "Method not found: tools/list "},
      {R"({"jsonrpc":"2.0","id":1})", "Method not found: "},
      {R"({"jsonrpc":"2.0","id":1,"method":5})", "Method not found: "},
      {R"({"jsonrpc":"2.0","id":1,"method":null})", "Method not found: "},
      {"{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"a/\xff\"}", "Method not found: a/\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) {
    const Json expected = {{"jsonrpc", "2.0"}, {"id", 1}, {"error", {{"code", -32601}, {"message", c.message}}}};
    EXPECT_EQ(answerTo(c.line), expected) << c.line;
  }
}

TEST_F(ProtocolTest, LinesThatAreNotAJsonObjectAreParseErrors) {
  const Json parseError = {{"jsonrpc", "2.0"}, {"id", nullptr}, {"error", {{"code", -32700}, {"message", "Parse error"}}}};
  for (const std::string& line : {
           std::string(R"([{"jsonrpc":"2.0","id":1,"method":"ping"},{"jsonrpc":"2.0","id":2,"method":"ping"}])"),
           std::string("plain words"),
           std::string("42"),
           std::string(R"("a string")"),
           std::string("null"),
           std::string(R"({"jsonrpc":"2.0","id":1,"method":"ping")"),
           std::string(R"({"id":1} {"id":2})"),
           std::string(" "),
       })
    EXPECT_EQ(answerTo(line), parseError) << line;
}

TEST_F(ProtocolTest, ToolsAreAnsweredBeforeInitialize) {
  const Json list = server.request({{"jsonrpc", "2.0"}, {"id", 1}, {"method", "tools/list"}});
  EXPECT_EQ(list["result"]["tools"].size(), 29u);
  const Json call = server.callTool("status");
  EXPECT_TRUE(resultIsError(call));
}

TEST(ProtocolEndOfInput, EndsTheProgramWithStatusZeroAtAnyPoint) {
  TestHome home;
  {
    McpServer untouched(home);
    const McpServer::Ending ending = untouched.finish();
    EXPECT_EQ(ending.status, 0);
    EXPECT_EQ(ending.output, "");
    EXPECT_EQ(ending.errors, "");
  }
  {
    McpServer answered(home);
    ASSERT_TRUE(answered.exchange(R"({"jsonrpc":"2.0","id":1,"method":"initialize"})"));
    ASSERT_TRUE(answered.exchange(R"({"jsonrpc":"2.0","id":2,"method":"tools/list"})"));
    const McpServer::Ending ending = answered.finish();
    EXPECT_EQ(ending.status, 0);
    EXPECT_EQ(ending.output, "");
    EXPECT_EQ(ending.errors, "");
  }
}

TEST(ProtocolEndOfInput, AnswersALastLineThatHasNoLineFeed) {
  TestHome home;
  McpServer server(home);
  ASSERT_TRUE(server.process().write(R"({"jsonrpc":"2.0","id":9,"method":"ping"})"));
  const McpServer::Ending ending = server.finish();
  EXPECT_EQ(ending.status, 0);
  EXPECT_EQ(Json::parse(ending.output), (Json{{"jsonrpc", "2.0"}, {"id", 9}, {"result", Json::object()}}));
  EXPECT_EQ(ending.output.back(), '\n');
  EXPECT_EQ(ending.errors, "");
}

TEST(ProtocolFraming, EveryResponseIsOneCompactLineWithSlashesUnescaped) {
  TestHome home;
  McpServer server(home);
  const std::optional<std::string> line =
      server.exchange(R"({"jsonrpc": "2.0", "id": "a/b", "method": "tools/call", "params": {"name": "x/y"}})");
  ASSERT_TRUE(line);
  EXPECT_EQ(*line,
            R"({"id":"a/b","jsonrpc":"2.0","result":{"content":[{"text":"Velt has no tool \"x/y\".","type":"text"}],"isError":true}})");
}

}  // namespace
}  // namespace velt::mcp::testing
