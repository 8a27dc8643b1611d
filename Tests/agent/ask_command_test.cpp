// `Velt --ask`: what it prints and the status it ends with, against a real channel and with none.
#include "agent_channel.h"
#include "agent_ops.h"
#include "ask_command.h"
#include "scratch_dir.h"

#include <gtest/gtest.h>

#include <sstream>

namespace velt::agent {
namespace {

struct AskCase {
  std::vector<std::string> words;
  int status;
  std::string out;
  std::string errors;
};

TEST(AskCommand, PrintsTheReplyAndEndsWithOneOnAnErrorOrWhenVeltIsNotRunning) {
  velt::testing::ScratchDir scratch;
  OpTable table = agent_op_table();
  table.setHandler("status", [](const Json&) -> OpResult { return Json{{"bufferSize", 256}, {"state", "Processing"}}; });
  table.setHandler("find_plugins", [](const Json& args) -> OpResult { return args.value("search", ""); });
  auto socket = listen_agent_socket(scratch.path() / "Velt");
  ASSERT_TRUE(socket);
  const std::filesystem::path path = socket->path();
  std::optional<AgentChannel> channel(std::in_place, std::move(*socket), [&](std::string_view line) { return table.serve(line); });

  const std::string usage = "usage: Velt --ask OP [ARGS-JSON], for example: Velt --ask find_plugins '{\"search\":\"reverb\"}'\n";
  const std::vector<AskCase> cases = {
      {{"status"}, 0, "{\n  \"bufferSize\": 256,\n  \"state\": \"Processing\"\n}\n", ""},
      {{"find_plugins", R"({"search":"Zam EQ"})"}, 0, "Zam EQ\n", ""},
      {{"chains"}, 1, "", "Velt: This Velt cannot do \"chains\" yet.\n"},
      {{"find_plugins", R"({"search":1})"}, 1, "", "Velt: \"search\" of find_plugins must be a string, not a number (1).\n"},
      {{"louder"}, 1, "", ""},
      {{}, 2, "", usage},
      {{"status", "{}", "extra"}, 2, "", usage},
      {{"find_plugins", "[\"eq\"]"}, 2, "", "Velt: the arguments must be one JSON object, such as '{\"plugin\":3}'.\n" + usage},
      {{"find_plugins", "{search:eq}"}, 2, "", "Velt: the arguments must be one JSON object, such as '{\"plugin\":3}'.\n" + usage},
  };
  for (const AskCase& c : cases) {
    std::ostringstream out, errors;
    EXPECT_EQ(run_ask(c.words, path, out, errors), c.status) << (c.words.empty() ? "" : c.words[0]);
    EXPECT_EQ(out.str(), c.out);
    if (c.words.size() == 1 && c.words[0] == "louder") EXPECT_TRUE(errors.str().starts_with("Velt: Velt has no op \"louder\"; its ops are "));
    else EXPECT_EQ(errors.str(), c.errors);
  }

  channel.reset();
  std::ostringstream out, errors;
  EXPECT_EQ(run_ask(std::vector<std::string>{"status"}, path, out, errors), 1);
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(errors.str(), "Velt: Velt is not running.\n");
}

}  // namespace
}  // namespace velt::agent
