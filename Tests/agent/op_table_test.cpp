// The op table: every malformed request answered with a sentence, well-formed ones reaching their
// handler with checked arguments, and the table agreeing with the tools velt-mcp forwards.
#include "agent_ops.h"
#include "op_table.h"

#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>

namespace velt::agent {
namespace {

Json reply_of(const OpTable& table, std::string_view line) {
  const std::string reply = table.serve(line);
  EXPECT_EQ(reply.find('\n'), std::string::npos) << reply;
  return Json::parse(reply);
}

// The op table with a handler on a few ops that answers what it was given.
OpTable echoing_table() {
  OpTable table = agent_op_table();
  for (const char* name : {"set_parameter", "find_plugins", "status", "change_plugin"})
    table.setHandler(name, [](const Json& args) -> OpResult { return Json{{"args", args}}; });
  table.setHandler("undo", [](const Json&) -> OpResult { return std::unexpected(std::string("There is nothing to undo.")); });
  table.setHandler("redo", [](const Json&) -> OpResult { throw std::runtime_error("the history is damaged"); });
  return table;
}

struct BadRequest {
  std::string line;
  std::string says;  // a piece of the error sentence
};

TEST(OpTable, MalformedRequestsAreAnsweredWithASentenceAndReachNoHandler) {
  bool reached = false;
  OpTable table = echoing_table();
  table.setHandler("chains", [&](const Json&) -> OpResult {
    reached = true;
    return Json::object();
  });
  const std::vector<BadRequest> cases = {
      {"", "not valid JSON"},
      {"{\"op\":\"chains\"", "not valid JSON (at byte 15)"},
      {"status", "not valid JSON"},
      {"{\"op\":\"chains\",\"name\":\"\xff\"}", "not valid JSON"},
      {"[\"chains\"]", "must be a JSON object"},
      {"42", "must be a JSON object such as {\"op\":\"status\",\"args\":{}}, not a number"},
      {"{}", "names no op"},
      {"{\"op\":7}", "names no op; give \"op\" as a string"},
      {"{\"op\":\"chain\"}", "Velt has no op \"chain\"; its ops are add_excluded_app, buffer_size, chain_presets, chains,"},
      {"{\"op\":\"open_velt\"}", "Velt has no op \"open_velt\""},
      {"{\"v\":2,\"op\":\"chains\"}", "understands requests of version 1"},
      {"{\"op\":\"chains\",\"args\":[]}", "\"args\" must be an object of chains's arguments, not an array; it takes none"},
      {"{\"op\":\"chains\",\"args\":{\"chain\":\"a\"}}", "chains has no argument \"chain\"; it takes none"},
      {"{\"op\":\"set_parameter\",\"args\":{\"plugin\":3}}",
       "set_parameter needs \"parameter\", a string; it takes \"plugin\" (a whole number, required), \"parameter\" (a string, required), "
       "\"value\" (a string), \"normalized\" (a number)"},
      {"{\"op\":\"set_parameter\",\"args\":{\"plugin\":\"3\",\"parameter\":\"Gain\"}}",
       "\"plugin\" of set_parameter must be a whole number, not a string (\"3\")"},
      {"{\"op\":\"set_parameter\",\"args\":{\"plugin\":3.5,\"parameter\":\"Gain\"}}", "must be a whole number, not a fractional number (3.5)"},
      {"{\"op\":\"set_parameter\",\"args\":{\"plugin\":3,\"parameter\":\"Gain\",\"normalized\":\"half\"}}", "\"normalized\" of set_parameter must be a number"},
      {"{\"op\":\"change_plugin\",\"args\":{\"plugin\":1,\"bypassed\":1}}", "\"bypassed\" of change_plugin must be true or false, not a number (1)"},
      {"{\"op\":\"find_plugins\",\"args\":{\"search\":[\"eq\"]}}", "\"search\" of find_plugins must be a string, not an array"},
      {"{\"op\":\"find_plugins\",\"args\":{\"Search\":\"eq\"}}", "find_plugins has no argument \"Search\"; it takes \"search\" (a string)"},
      {std::string(40, '[') + std::string(40, ']'), "nests deeper than 32 levels"},
      {"{\"op\":\"status\",\"args\":{\"x\":" + std::string(100000, '[') + "}}", "nests deeper than 32 levels"},
      {"{\"op\":\"chains\",\"pad\":\"" + std::string(kMaxRequestBytes, 'x') + "\"}", "longer than 1 MiB"},
      {"{\"op\":\"inputs_and_outputs\"}", "This Velt cannot do \"inputs_and_outputs\" yet."},
  };
  for (const BadRequest& bad : cases) {
    const Json reply = reply_of(table, bad.line);
    ASSERT_TRUE(reply.contains("error")) << bad.line.substr(0, 80) << " -> " << reply.dump();
    EXPECT_FALSE(reply.contains("result"));
    EXPECT_NE(reply["error"].get<std::string>().find(bad.says), std::string::npos)
        << bad.line.substr(0, 80) << " -> " << reply["error"].get<std::string>();
  }
  EXPECT_FALSE(reached);
}

struct GoodRequest {
  std::string line;
  Json args;  // what the handler got
};

TEST(OpTable, WellFormedRequestsReachTheirHandlerWithTheirArguments) {
  const OpTable table = echoing_table();
  const std::vector<GoodRequest> cases = {
      {R"({"v":1,"id":1,"op":"status","args":{}})", Json::object()},
      {R"({"op":"status"})", Json::object()},
      {R"({"op":"status","args":null})", Json::object()},
      {"{\"op\":\"status\"}\r", Json::object()},
      {R"({"v":1,"id":9,"op":"find_plugins","args":{"search":"comp"},"extra":true})", {{"search", "comp"}}},
      // A null argument counts as left out.
      {R"({"op":"find_plugins","args":{"search":null}})", Json::object()},
      {R"({"op":"set_parameter","args":{"plugin":3.0,"parameter":"Gain","normalized":0.25}})",
       {{"plugin", 3.0}, {"parameter", "Gain"}, {"normalized", 0.25}}},
      {R"({"op":"set_parameter","args":{"plugin":3,"parameter":"Gain","normalized":1}})",
       {{"plugin", 3}, {"parameter", "Gain"}, {"normalized", 1}}},
      {R"({"op":"change_plugin","args":{"plugin":12,"bypassed":false,"window":"open"}})",
       {{"plugin", 12}, {"bypassed", false}, {"window", "open"}}},
  };
  for (const GoodRequest& good : cases) {
    const Json reply = reply_of(table, good.line);
    ASSERT_TRUE(reply.contains("result")) << good.line << " -> " << reply.dump();
    EXPECT_EQ(reply["result"]["args"], good.args) << good.line;
  }
}

TEST(OpTable, AHandlersRefusalOrExceptionBecomesAnErrorReply) {
  const OpTable table = echoing_table();
  EXPECT_EQ(reply_of(table, R"({"op":"undo"})"), (Json{{"error", "There is nothing to undo."}}));
  EXPECT_EQ(reply_of(table, R"({"op":"redo"})"), (Json{{"error", "redo failed inside Velt: the history is damaged"}}));
}

TEST(OpTable, AResultOfTextThatIsNotUtf8IsRepairedRatherThanLost) {
  OpTable table = agent_op_table();
  table.setHandler("status", [](const Json&) -> OpResult { return Json{{"problem", "bad \xff byte"}}; });
  const Json reply = reply_of(table, R"({"op":"status"})");
  EXPECT_EQ(reply["result"]["problem"], "bad \xEF\xBF\xBD byte");
}

// The ops and their arguments are exactly what velt-mcp forwards: its tools less open_velt, the
// same argument names, the same required ones, and types a tool's schema allows.
TEST(OpTable, OpsMatchTheToolsVeltMcpForwards) {
  std::ifstream file(VELT_MCP_TOOLS_LIST);
  const Json tools = Json::parse(file)["tools"];
  const OpTable table = agent_op_table();
  std::vector<std::string> forwarded;
  for (const Json& tool : tools) {
    const std::string name = tool["name"];
    if (name == "open_velt") continue;
    forwarded.push_back(name);
    const OpSpec* op = table.find(name);
    ASSERT_NE(op, nullptr) << name;
    const Json& properties = tool["inputSchema"]["properties"];
    const Json& required = tool["inputSchema"]["required"];
    ASSERT_EQ(op->args.size(), properties.size()) << name;
    for (const ArgSpec& arg : op->args) {
      ASSERT_TRUE(properties.contains(arg.name)) << name << " " << arg.name;
      const std::string type = properties[arg.name]["type"];
      const bool fits = (type == "string" && arg.type == ArgType::String) || (type == "boolean" && arg.type == ArgType::Boolean) ||
                        (type == "number" && (arg.type == ArgType::Number || arg.type == ArgType::WholeNumber));
      EXPECT_TRUE(fits) << name << " " << arg.name << " is " << type;
      const bool is_required = std::find(required.begin(), required.end(), arg.name) != required.end();
      EXPECT_EQ(arg.required, is_required) << name << " " << arg.name;
    }
  }
  std::sort(forwarded.begin(), forwarded.end());
  EXPECT_EQ(table.names(), forwarded);
}

}  // namespace
}  // namespace velt::agent
