// The control channel of a real engine process: framing, dropped lines, the protocol error, ping,
// the shape of every command's answer, and the end of the engine when the app closes the channel.
#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <fstream>

#include "engine_session.h"

namespace velt::engine_test {
namespace {

using ControlChannel = EngineTest;

TEST_F(ControlChannel, StartsWithTheReadyEvent) { EXPECT_EQ(ready, Json::parse(R"({"event":"ready","protocol":1})")); }

TEST_F(ControlChannel, HandlesEveryCompleteLineInOrderAndKeepsAnUnfinishedOneForLater) {
  // Two commands in one write, and the start of a third without its line feed.
  engine->send_raw(R"({"cmd":"ping","graphRevision":1})" "\n" R"({"cmd":"ping","graphRevision":2})" "\n"
                   R"({"cmd":"ping","graph)");
  auto first = engine->next_event();
  auto second = engine->next_event();
  ASSERT_TRUE(first && second);
  EXPECT_EQ((*first)["graphRevision"], 1);
  EXPECT_EQ((*second)["graphRevision"], 2);
  EXPECT_FALSE(engine->next_event(Millis(200))) << "the third line has no line feed yet";

  engine->send_raw(R"(Revision":3})");
  EXPECT_FALSE(engine->next_event(Millis(200)));
  engine->send_raw("\n");
  auto third = engine->next_event();
  ASSERT_TRUE(third);
  EXPECT_EQ((*third)["graphRevision"], 3);
}

TEST_F(ControlChannel, AssemblesALineLongerThanOneRead) {
  const std::string padding(100000, 'x');
  auto answer = exchange({{"cmd", "ping"}, {"graphRevision", padding}});
  ASSERT_EQ(answer.size(), 1u);
  EXPECT_EQ(answer[0]["graphRevision"], padding);
}

TEST_F(ControlChannel, DropsEmptyMalformedAndNonObjectLinesWithoutAnAnswer) {
  for (const char* line : {"\n", "[1,2]\n", "42\n", "\"ping\"\n", "{\"cmd\":\"ping\"\n", "not json\n", "{} {}\n",
                           "{\"cmd\":\"ping\"} trailing\n", "\xff\xfe\n"}) {
    EXPECT_EQ(exchangeRaw(line), std::vector<Json>{}) << line;
  }
}

TEST_F(ControlChannel, DropsALineWithANulByteAfterTheObject) {
  EXPECT_EQ(exchangeRaw(std::string("{\"cmd\":\"ping\"}\0\n", 16)), std::vector<Json>{});
  EXPECT_EQ(exchangeRaw(std::string("{\"cmd\":\"ping\"}\0garbage\n", 23)), std::vector<Json>{});
}

// Valid JSON that no field can use as it stands (too deep to echo, a number no double holds, an escaped
// lone surrogate) is still read and answered, as for any invalid field.
TEST_F(ControlChannel, AnswersValidJsonThatNoFieldCanUse) {
  auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  auto pong = [](Json revision, Json shutdown) {
    return Json{{"event", "pong"}, {"graphRevision", revision}, {"shutdown", shutdown}};
  };
  auto param_error = [](int slot, Json req) {
    return Json{{"event", "param-error"}, {"slot", slot}, {"req", req}, {"message", "The plug-in is not loaded."}};
  };
  auto error = [](const char* what, int slot, const std::string& message) {
    return Json{{"event", "error"}, {"what", what}, {"slot", slot}, {"message", message}};
  };
  const std::pair<std::string, Json> cases[] = {
      // A member nested deeper than the engine reads is null; a few hundred levels still echo exactly.
      {R"({"cmd":"ping","graphRevision":)" + nested(100000) + "}", pong(nullptr, false)},
      {R"({"cmd":"list-params","id":9,"req":)" + nested(100000) + "}", param_error(9, nullptr)},
      {R"({"cmd":"set-param","id":9,"param":"gain","value":0.5,"req":)" + nested(100000) + "}",
       param_error(9, nullptr)},
      {R"({"cmd":"ping","graphRevision":)" + nested(500) + "}", pong(Json::parse(nested(500)), false)},
      // Beyond a double's range reads as null; below it, as zero.
      {R"({"cmd":"ping","graphRevision":1e400,"shutdown":-1e400})", pong(nullptr, nullptr)},
      {R"({"cmd":"ping","graphRevision":1e-400})", pong(0.0, false)},
      {R"({"cmd":"remove-slot","id":1e400})", Json{{"event", "slot-removed"}, {"slot", 0}}},
      {R"({"cmd":"set-param","id":9,"param":"gain","value":1e400,"req":1e400})", param_error(9, nullptr)},
      // A lone surrogate is text that is not valid UTF-8; a proper pair is one character. A path or uid
      // holding one is refused with the text repaired.
      {R"({"cmd":"\ud800"})", error("protocol", -1, "unknown cmd: ")},
      {R"({"cmd":"add-slot","id":3,"path":"/p/\udc00.clap"})",
       error("add-slot", 3, "Plugin path is not valid UTF-8 text: /p/\xEF\xBF\xBD.clap")},
      {R"({"cmd":"add-slot","id":3,"path":"/p/Thing.clap","uid":"a\ud800"})",
       error("add-slot", 3, "Plugin uid is not valid UTF-8 text: a\xEF\xBF\xBD")},
      {R"({"cmd":"ping","graphRevision":"a\ud83d\ude00b"})", pong("a\xF0\x9F\x98\x80" "b", false)},
  };
  for (const auto& [line, answer] : cases) {
    EXPECT_EQ(exchangeRaw(line + "\n"), std::vector<Json>{answer}) << line.substr(0, 80);
  }

  // An echoed lone surrogate comes back repaired, never as invalid UTF-8.
  auto echoed = exchangeRaw("{\"cmd\":\"ping\",\"graphRevision\":\"x\\ud800y\"}\n");
  ASSERT_EQ(echoed.size(), 1u);
  const std::string revision = echoed[0]["graphRevision"].get<std::string>();
  EXPECT_EQ(revision.front(), 'x');
  EXPECT_EQ(revision.back(), 'y');
  EXPECT_NE(revision.find("\xEF\xBF\xBD"), std::string::npos) << revision;
}

TEST_F(ControlChannel, AnswersUnknownCommandNamesWithTheProtocolError) {
  const std::pair<Json, std::string> cases[] = {
      {{{"cmd", "launch"}}, "unknown cmd: launch"},
      {{{"cmd", "Ping"}}, "unknown cmd: Ping"},  // names are case-sensitive
      {{{"cmd", 7}}, "unknown cmd: "},
      {{{"id", 3}}, "unknown cmd: "},
      {{{"cmd", ""}}, "unknown cmd: "},
  };
  for (const auto& [command, message] : cases) {
    auto answer = exchange(command);
    ASSERT_EQ(answer.size(), 1u) << command;
    EXPECT_EQ(answer[0], (Json{{"event", "error"}, {"what", "protocol"}, {"slot", -1}, {"message", message}}))
        << command;
  }
}

TEST_F(ControlChannel, PingEchoesGraphRevisionAndShutdownExactlyAndDefaultsThemToZeroAndFalse) {
  const std::pair<Json, Json> cases[] = {
      {{{"cmd", "ping"}}, {{"event", "pong"}, {"graphRevision", 0}, {"shutdown", false}}},
      {{{"cmd", "ping"}, {"graphRevision", "r7"}, {"shutdown", true}},
       {{"event", "pong"}, {"graphRevision", "r7"}, {"shutdown", true}}},
      {{{"cmd", "ping"}, {"graphRevision", {{"a", {1, 2}}}}, {"shutdown", "soon"}},
       {{"event", "pong"}, {"graphRevision", {{"a", {1, 2}}}}, {"shutdown", "soon"}}},
      {{{"cmd", "ping"}, {"graphRevision", 1.5}, {"shutdown", nullptr}},
       {{"event", "pong"}, {"graphRevision", 1.5}, {"shutdown", nullptr}}},
  };
  for (const auto& [command, pong] : cases) EXPECT_EQ(exchange(command), std::vector<Json>{pong}) << command;
  // shutdown is only echoed: the engine keeps running.
  EXPECT_EQ(exchange({{"cmd", "unprepare"}}).size(), 1u);
}

// Every command of the table, sent with no slot to act on, answers with its documented shape ("scan",
// whose result comes later, is shown in Tests/scanner).
TEST_F(ControlChannel, EveryCommandAnswersWithItsShapeWhenNoSlotExists) {
  auto error = [](const char* what, int slot, const std::string& message) {
    return Json{{"event", "error"}, {"what", what}, {"slot", slot}, {"message", message}};
  };
  auto param_error = [](int slot, Json req) {
    return Json{{"event", "param-error"}, {"slot", slot}, {"req", req}, {"message", "The plug-in is not loaded."}};
  };
  const std::pair<Json, std::vector<Json>> cases[] = {
      {{{"cmd", "add-slot"}, {"id", 4}, {"path", "/p/Thing.vst"}},
       {error("add-slot", 4, "Cannot detect the plugin format from '/p/Thing.vst'.")}},
      {{{"cmd", "remove-slot"}, {"id", 5}}, {Json{{"event", "slot-removed"}, {"slot", 5}}}},
      {{{"cmd", "set-order"}, {"ids", {3, 1}}}, {Json{{"event", "order-set"}}}},
      {{{"cmd", "set-order"}, {"ids", 3}}, {}},
      {{{"cmd", "set-order"}}, {}},
      {{{"cmd", "set-bypass"}, {"slots", {{{"id", 1}, {"on", true}}}}}, {}},
      {{{"cmd", "set-bypass"}, {"id", 1}, {"on", true}}, {}},
      {{{"cmd", "set-route"}, {"id", 1}, {"route", 2}}, {}},
      {{{"cmd", "prepare"}}, {error("prepare", -1, "missing sample rate")}},
      {{{"cmd", "unprepare"}}, {Json{{"event", "unprepared"}}}},
      {{{"cmd", "list-params"}, {"id", 9}, {"req", "q1"}}, {param_error(9, "q1")}},
      {{{"cmd", "list-params"}, {"id", 9}}, {param_error(9, 0)}},
      {{{"cmd", "set-param"}, {"id", 9}, {"req", 12}, {"param", "gain"}, {"value", 0.5}}, {param_error(9, 12)}},
      {{{"cmd", "get-state"}, {"id", 9}}, {error("get-state", 9, "no such slot")}},
      {{{"cmd", "restore-state"}, {"id", 9}, {"state", Json::array()}},
       {error("restore-state", 9, "no such slot or state")}},
      {{{"cmd", "list-presets"}, {"id", 9}}, {}},
      {{{"cmd", "load-preset"}, {"id", 9}, {"preset", "p"}}, {}},
      {{{"cmd", "open-editor"}, {"id", 9}}, {error("open-editor", 9, "no such slot")}},
      {{{"cmd", "close-editor"}, {"id", 9}}, {}},
      {{{"cmd", "update-editor"}, {"id", 9}, {"header", Json::object()}}, {}},
      {{{"cmd", "set-generic"}, {"id", 9}, {"on", true}}, {}},
  };
  for (const auto& [command, expected] : cases) EXPECT_EQ(exchange(command), expected) << command;
}

TEST_F(ControlChannel, ReadsIdsByTheIntegerRule) {
  const std::pair<Json, int> cases[] = {
      {7, 7}, {7.9, 7}, {-2.5, -2}, {"12abc", 12}, {"-4", -4}, {"+6", 6}, {"abc", 0},
      {true, 0}, {nullptr, 0}, {Json::array({3}), 0}, {5e12, INT_MAX}, {"-99999999999", INT_MIN},
  };
  for (const auto& [id, read] : cases) {
    auto answer = exchange({{"cmd", "remove-slot"}, {"id", id}});
    ASSERT_EQ(answer.size(), 1u) << id;
    EXPECT_EQ(answer[0]["slot"], read) << id;
  }
  auto absent = exchange({{"cmd", "remove-slot"}});
  ASSERT_EQ(absent.size(), 1u);
  EXPECT_EQ(absent[0]["slot"], 0);
}

TEST_F(ControlChannel, EngineExitsWithStatusZeroWhenTheAppClosesTheChannel) {
  engine->close_channel();
  EXPECT_EQ(engine->wait_exit(), 0);
}

TEST_F(ControlChannel, EngineExitsWithStatusZeroWhenTheChannelClosesWhileAudioRuns) {
  SharedBlock block = prepareBlock();
  ASSERT_TRUE(block.run_period(64));
  engine->close_channel();
  EXPECT_EQ(engine->wait_exit(), 0);
}

TEST_F(ControlChannel, EngineSurvivesTheAppClosingTheChannelBeforeReadingItsAnswers) {
  // Answers to these commands find the channel already closed; the engine must still end in order.
  for (int i = 0; i < 50; ++i) engine->send({{"cmd", "ping"}});
  engine->close_channel();
  EXPECT_EQ(engine->wait_exit(), 0);
}

std::string link_target(const std::string& path) {
  char buffer[PATH_MAX] = {};
  ssize_t n = ::readlink(path.c_str(), buffer, sizeof buffer - 1);
  return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

// Whatever a plug-in prints to standard output lands on standard error, never on the channel; and
// processes the engine starts do not inherit the channel.
TEST_F(ControlChannel, StandardOutputGoesToStandardErrorAndTheChannelIsClosedOnExec) {
  const std::string fds = "/proc/" + std::to_string(engine->pid()) + "/fd/";
  EXPECT_EQ(link_target(fds + "1"), link_target(fds + "2"));
  EXPECT_NE(link_target(fds + "1"), link_target(fds + "3"));

  std::ifstream info("/proc/" + std::to_string(engine->pid()) + "/fdinfo/3");
  std::string key, flags;
  while (info >> key && key != "flags:") {
  }
  info >> flags;
  EXPECT_NE(std::stoul(flags, nullptr, 8) & O_CLOEXEC, 0u) << flags;
}

}  // namespace
}  // namespace velt::engine_test
