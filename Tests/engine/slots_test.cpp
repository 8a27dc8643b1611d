// The slot commands on a real engine process with the in-tree CLAP test plug-ins: add-slot and its
// checks, remove-slot, set-order, set-bypass, set-route and the latency event.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "block_layout.h"
#include "engine_session.h"

namespace velt::engine_test {
namespace {

using Slots = EngineTest;

Json add_slot(std::int32_t id, const std::string& path, Json route = 0, const std::string& uid = "") {
  return {{"cmd", "add-slot"}, {"id", id}, {"path", path}, {"uid", uid}, {"route", route}, {"source", "app"}};
}

Json add_error(std::int32_t id, const std::string& message) {
  return {{"event", "error"}, {"what", "add-slot"}, {"slot", id}, {"message", message}};
}

Json latency(std::int32_t id, double seconds) { return {{"event", "latency"}, {"slot", id}, {"seconds", seconds}}; }

// The slot ids of the prepared event's failures list, which follows the slot order.
std::vector<int> failure_order(const std::vector<Json>& events) {
  std::vector<int> ids;
  for (const Json& p : named(events, "prepared"))
    for (const Json& f : p["failures"]) ids.push_back(f["slot"].get<int>());
  return ids;
}

// One period of a constant 0.5 on both channels of source 0; returns the left output.
float process_half(SharedBlock& block) {
  fill_source(block, 0, 64, [](auto, auto) { return 0.5f; });
  EXPECT_TRUE(block.run_period(64));
  EXPECT_EQ(block.status(), 0u);
  return block.output(0)[0];
}

TEST_F(Slots, AddSlotAnswersSlotAddedAndTheLatencyOnlyWhileLive) {
  const std::string gain = test_plugin("stereo_gain.clap");
  const std::vector<Json> added = {Json{{"event", "slot-added"}, {"slot", 1}, {"name", "Stereo Gain"}}};
  EXPECT_EQ(exchange(add_slot(1, gain)), added);

  auto block = SharedBlock::create();
  ASSERT_TRUE(block);
  auto prepared = exchange({{"cmd", "prepare"}, {"shm", block->name()}, {"rate", 48000}, {"maxBlock", 256}});
  ASSERT_EQ(prepared.size(), 2u);
  EXPECT_EQ(prepared[0]["event"], "prepared");
  EXPECT_EQ(prepared[1], latency(1, 0.0));

  const std::vector<Json> added_live = {Json{{"event", "slot-added"}, {"slot", 2}, {"name", "Stereo Gain"}},
                                        latency(2, 0.0)};
  EXPECT_EQ(exchange(add_slot(2, gain)), added_live);
}

TEST_F(Slots, AddSlotRunsItsChecksInOrderAndAFailureChangesNothing) {
  const std::string gain = test_plugin("stereo_gain.clap");
  SharedBlock block = prepareBlock();
  addSlot(1, gain);
  setGain(1, 0.5);
  ASSERT_EQ(process_half(block), 0.25f);

  struct Case {
    Json command;
    std::string message;
  };
  const Case cases[] = {
      {add_slot(1, gain), "slot id already exists"},
      {add_slot(1, "/x/Thing.vst", 99), "slot id already exists"},
      {add_slot(2, "/x/Thing.vst", 99), "Cannot detect the plugin format from '/x/Thing.vst'."},
      // The route is checked before anything is loaded: the missing bundle is never looked at.
      {add_slot(2, "/no/such/Thing.clap", 32), "invalid input route"},
      {add_slot(2, gain, 32), "invalid input route"},
      {add_slot(2, gain, -1), "invalid input route"},
      {add_slot(2, gain, 0, "no.such.uid"), "No plugin with uid 'no.such.uid' in this bundle."},
      {add_slot(2, test_plugin("mono_to_stereo.clap")), "plugin is not 2-in/2-out (got 1/2)"},
  };
  for (const Case& c : cases) EXPECT_EQ(exchange(c.command), std::vector<Json>{add_error(c.command["id"], c.message)}) << c.command;

  auto missing = exchange(add_slot(2, "/no/such/Thing.clap"));
  ASSERT_EQ(missing.size(), 1u);
  EXPECT_EQ(missing[0]["what"], "add-slot");
  EXPECT_NE(missing[0]["message"], "invalid input route");

  // Slot 1 is as it was, and id 2 is still free.
  EXPECT_EQ(process_half(block), 0.25f);
  addSlot(2, gain);
  EXPECT_EQ(process_half(block), 0.25f);
}

// A path that names no plug-in file is refused before anything opens it: a NUL byte would cut the path
// short, and a FIFO would block the engine inside the loader until someone wrote to it.
TEST_F(Slots, AddSlotRefusesAPathThatNamesNoFileOrBundleWithoutOpeningIt) {
  char folder_template[] = "/tmp/velt-slots-XXXXXX";
  ASSERT_NE(::mkdtemp(folder_template), nullptr);
  const std::string folder = folder_template;
  const std::string fifo_clap = folder + "/Blocking.clap";
  const std::string fifo_vst3 = folder + "/Blocking.vst3";
  ASSERT_EQ(::mkfifo(fifo_clap.c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo(fifo_vst3.c_str(), 0600), 0);
  const std::string cut_short = test_plugin("stereo_gain.clap") + std::string("\0.clap", 6);

  const std::pair<std::string, std::string> cases[] = {
      {cut_short, "Plugin path does not exist: " + cut_short},
      {fifo_clap, "Plugin path is neither a file nor a bundle folder: " + fifo_clap},
      {fifo_vst3, "Plugin path is neither a file nor a bundle folder: " + fifo_vst3},
      {"/dev/null.clap", "Plugin path does not exist: /dev/null.clap"},
  };
  for (const auto& [path, message] : cases) {
    EXPECT_EQ(exchange(add_slot(2, path)), std::vector<Json>{add_error(2, message)}) << path;
  }

  // Bundle folders whose executable is a FIFO: refused by the loader's own check.
  const std::string clap_binary = folder + "/Bundle.clap/Contents/MacOS/Bundle";
  const std::string vst3_binary = folder + "/Bundle.vst3/Contents/x86_64-linux/Bundle.so";
  for (const std::string& binary : {clap_binary, vst3_binary}) {
    std::filesystem::create_directories(std::filesystem::path(binary).parent_path());
    ASSERT_EQ(::mkfifo(binary.c_str(), 0600), 0);
  }
  for (const std::string bundle : {"/Bundle.clap", "/Bundle.vst3"}) {
    auto answer = exchange(add_slot(2, folder + bundle));
    ASSERT_EQ(answer.size(), 1u) << bundle;
    EXPECT_EQ(answer[0]["what"], "add-slot") << bundle;
    EXPECT_NE(answer[0]["message"], "") << bundle;
  }
  std::filesystem::remove_all(folder);
  addSlot(2, test_plugin("stereo_gain.clap"));
}

TEST_F(Slots, AddSlotRestoresTheSavedStateBeforeTheSlotGoesLive) {
  const std::string gain = test_plugin("stereo_gain.clap");
  SharedBlock block = prepareBlock();
  Json with_state = add_slot(1, gain);
  with_state["state"] = {{{"id", "clap-state"}, {"b64", "AAAAAAAA4D8="}}};  // the gain 0.5 as a double
  ASSERT_EQ(named(exchange(with_state), "slot-added").size(), 1u);
  EXPECT_EQ(process_half(block), 0.25f);

  // A chunk that cannot be decoded reaches the plug-in empty, which it refuses: no slot is added.
  Json broken = add_slot(2, gain);
  broken["state"] = {{{"id", "clap-state"}, {"b64", "not base64!"}}};
  auto answer = exchange(broken);
  ASSERT_EQ(answer.size(), 1u);
  EXPECT_EQ(answer[0]["what"], "add-slot");
  EXPECT_TRUE(answer[0]["message"].get<std::string>().starts_with("Saved state could not be restored: ")) << answer[0];
  EXPECT_EQ(process_half(block), 0.25f);

  Json empty = add_slot(2, gain);
  empty["state"] = Json::array();
  ASSERT_EQ(named(exchange(empty), "slot-added").size(), 1u);
  EXPECT_EQ(process_half(block), 0.25f);
}

TEST_F(Slots, AMonoRealPluginIsRefusedWhileLive) {
  const std::string mono = real_plugin("ZamComp.clap");
  if (mono.empty()) GTEST_SKIP() << "the zam plug-ins are not unpacked";
  SharedBlock block = prepareBlock();
  EXPECT_EQ(exchange(add_slot(1, mono)), std::vector<Json>{add_error(1, "plugin is not 2-in/2-out (got 1/1)")});
}

TEST_F(Slots, PrepareListsTheSlotsThatCannotBeMadeLiveInSlotOrder) {
  const std::string mono = test_plugin("mono_to_stereo.clap");
  addSlot(1, mono);
  addSlot(2, test_plugin("stereo_gain.clap"));
  addSlot(3, mono);
  auto block = SharedBlock::create();
  ASSERT_TRUE(block);
  auto answer = exchange({{"cmd", "prepare"}, {"shm", block->name()}, {"rate", 48000}, {"maxBlock", 256}});
  auto prepared = named(answer, "prepared");
  ASSERT_EQ(prepared.size(), 1u);
  const Json expected_failures = {{{"slot", 1}, {"message", "plugin is not 2-in/2-out (got 1/2)"}},
                                  {{"slot", 3}, {"message", "plugin is not 2-in/2-out (got 1/2)"}}};
  EXPECT_EQ(prepared[0]["failures"], expected_failures);
  EXPECT_EQ(named(answer, "latency"), std::vector<Json>{latency(2, 0.0)});

  // The slots that failed to prepare sit in the main chain, so the output is silent.
  fill_source(*block, 0, 64, [](auto, auto) { return 0.5f; });
  ASSERT_TRUE(block->run_period(64));
  EXPECT_EQ(block->status(), 2u);
  EXPECT_EQ(block->output(0)[0], 0.0f);
}

TEST_F(Slots, SetOrderMovesTheNamedSlotsFirstAndNeverListsASlotTwice) {
  const std::string mono = test_plugin("mono_to_stereo.clap");
  for (int id : {1, 2, 3}) addSlot(id, mono);
  auto block = SharedBlock::create();
  ASSERT_TRUE(block);
  const Json prepare = {{"cmd", "prepare"}, {"shm", block->name()}, {"rate", 48000}};

  struct Case {
    Json ids;
    std::vector<int> order;
  };
  const Case cases[] = {
      {Json::array(), {1, 2, 3}},
      {{3}, {3, 1, 2}},
      {{2, 2, 2}, {2, 3, 1}},
      {{1, 3, 1, 3}, {1, 3, 2}},
      {{"2", 99, 2.0, "x"}, {2, 1, 3}},
      {{1, 2, 3}, {1, 2, 3}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(named(exchange({{"cmd", "set-order"}, {"ids", c.ids}}), "order-set").size(), 1u) << c.ids;
    EXPECT_EQ(failure_order(exchange(prepare)), c.order) << c.ids;
  }
  // Not an array: no answer and no change.
  EXPECT_EQ(named(exchange({{"cmd", "set-order"}, {"ids", {{"0", 3}}}}), "order-set").size(), 0u);
  EXPECT_EQ(failure_order(exchange(prepare)), (std::vector<int>{1, 2, 3}));
}

TEST_F(Slots, RemoveSlotTakesTheSlotOutOfProcessingAndAlwaysAnswers) {
  const std::string gain = test_plugin("stereo_gain.clap");
  SharedBlock block = prepareBlock();
  addSlot(1, gain);
  addSlot(2, gain);
  setGain(1, 0.5);
  setGain(2, 0.5);
  ASSERT_EQ(process_half(block), 0.125f);

  const std::vector<Json> removed = {Json{{"event", "slot-removed"}, {"slot", 1}}};
  EXPECT_EQ(exchange({{"cmd", "remove-slot"}, {"id", 1}}), removed);
  EXPECT_EQ(process_half(block), 0.25f);
  EXPECT_EQ(exchange({{"cmd", "remove-slot"}, {"id", 1}}), removed);
  addSlot(1, gain);  // the id is free again; the new slot starts at unity gain
  EXPECT_EQ(process_half(block), 0.25f);
}

TEST_F(Slots, SetBypassTakesAListOrTheCommandItselfAndTheLastEntryWins) {
  const std::string gain = test_plugin("stereo_gain.clap");
  SharedBlock block = prepareBlock();
  addSlot(1, gain);
  addSlot(2, gain);
  setGain(1, 0.5);
  setGain(2, 0.25);
  ASSERT_EQ(process_half(block), 0.0625f);

  struct Case {
    Json command;
    float output;
  };
  const Case cases[] = {
      // The second slot bypassed: the output is the first slot's.
      {{{"cmd", "set-bypass"}, {"slots", {{{"id", 2}, {"on", true}}}}}, 0.25f},
      {{{"cmd", "set-bypass"}, {"id", 1}, {"on", true}}, 0.5f},
      {{{"cmd", "set-bypass"}, {"slots", {{{"id", 1}, {"on", false}}, 7, {{"id", 9}, {"on", false}}}}}, 0.25f},
      {{{"cmd", "set-bypass"}, {"slots", {{{"id", 2}, {"on", false}}, {{"id", 2}, {"on", true}}}}}, 0.25f},
      // "on" absent reads as false.
      {{{"cmd", "set-bypass"}, {"slots", {{{"id", 2}}}}}, 0.0625f},
      // "slots" not an array: the command itself is the entry.
      {{{"cmd", "set-bypass"}, {"slots", "all"}, {"id", "2"}, {"on", 1}}, 0.25f},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(exchange(c.command), std::vector<Json>{}) << c.command;
    EXPECT_EQ(process_half(block), c.output) << c.command;
  }
}

TEST_F(Slots, SetRouteMovesASlotBetweenChainsFromTheNextPeriodOn) {
  SharedBlock block = prepareBlock();
  addSlot(1, test_plugin("stereo_gain.clap"), 3);
  setGain(1, 0.5);
  fill_source(block, 0, 64, [](auto, auto) { return 0.25f; });
  fill_source(block, 3, 64, [](auto, auto) { return 0.5f; });
  const std::uint64_t source3 = std::uint64_t{1} << 3;

  struct Case {
    Json route;
    float output;  // source 0 = 0.25, source 3 = 0.5, gain 0.5
  };
  const Case cases[] = {
      {3, 0.25f + 0.25f},      // processes source 3 before the mix
      {0, (0.25f + 0.5f) * 0.5f},  // processes the mix
      {40, (0.25f + 0.5f) * 0.5f}, // out of range: nothing changes
      {5, 0.25f + 0.5f},       // source 5 offers nothing: the slot is not run
      {31, 0.25f + 0.5f},
      {3, 0.25f + 0.25f},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(exchange({{"cmd", "set-route"}, {"id", 1}, {"route", c.route}}), std::vector<Json>{});
    ASSERT_TRUE(block.run_period(64, source3));
    EXPECT_EQ(block.status(), 0u);
    EXPECT_EQ(block.output(0)[0], c.output) << "route " << c.route;
  }
}

TEST_F(Slots, EachSourceRunsItsOwnChainBeforeTheMainChain) {
  const std::string gain = test_plugin("stereo_gain.clap");
  SharedBlock block = prepareBlock();
  addSlot(1, gain, 2);
  addSlot(2, gain, 0);
  addSlot(3, gain, 7);
  setGain(1, 0.5);
  setGain(2, 2.0);
  setGain(3, 0.25);
  fill_source(block, 0, 64, [](auto c, auto) { return c == 0 ? 0.125f : 0.0f; });
  fill_source(block, 2, 64, [](auto c, auto) { return c == 0 ? 0.5f : 1.0f; });
  fill_source(block, 7, 64, [](auto c, auto) { return c == 0 ? 1.0f : -1.0f; });
  ASSERT_TRUE(block.run_period(64, (std::uint64_t{1} << 2) | (std::uint64_t{1} << 7)));
  EXPECT_EQ(block.status(), 0u);
  EXPECT_EQ(block.output(0)[10], (0.125f + 0.5f * 0.5f + 1.0f * 0.25f) * 2.0f);
  EXPECT_EQ(block.output(1)[10], (0.0f + 1.0f * 0.5f - 1.0f * 0.25f) * 2.0f);
}

TEST_F(Slots, ALatencyChangeReportedByThePluginSendsANewLatencyEvent) {
  SharedBlock block = prepareBlock(48000, 256);
  auto answer = exchange(add_slot(1, test_plugin("latency_reporter.clap")));
  ASSERT_EQ(answer.size(), 2u);
  EXPECT_EQ(answer[1], latency(1, 512.0 / 48000.0));

  ASSERT_TRUE(block.run_period(64));  // the plug-in raises its latency and asks for a restart
  auto changed = engine->wait_event("latency");
  ASSERT_TRUE(changed);
  EXPECT_EQ(*changed, latency(1, 1024.0 / 48000.0));
  EXPECT_EQ(named(eventsAfterTicks(), "latency"), std::vector<Json>{}) << "reported once";
}

// The answer carries every live slot's latency and declared tail in frames.
Json polled_with(std::int64_t reporter_latency) {
  return {{"event", "latency-polled"},
          {"slots", {{{"slot", 1}, {"latency", reporter_latency}, {"tail", 0}},
                     {{"slot", 2}, {"latency", 0}, {"tail", 5 * 48000}}}}};
}

TEST_F(Slots, PollLatencyReportsAChangeBeforeItsAnswer) {
  SharedBlock block = prepareBlock(48000, 256);
  ASSERT_EQ(exchange(add_slot(1, test_plugin("latency_reporter.clap"))).size(), 2u);
  ASSERT_EQ(exchange(add_slot(2, test_plugin("echo.clap"))).size(), 2u);
  EXPECT_EQ(exchange({{"cmd", "poll-latency"}}), std::vector<Json>{polled_with(512)}) << "nothing changed yet";
  ASSERT_TRUE(block.run_period(64));  // the plug-in raises its latency and asks for a restart
  // Whether the tick or the poll noticed it first, the change comes before the answer, and only once.
  engine->send({{"cmd", "poll-latency"}});
  std::vector<Json> before;
  const auto answer = engine->wait_event("latency-polled", Millis(5000), &before);
  ASSERT_TRUE(answer);
  EXPECT_EQ(*answer, polled_with(1024));
  EXPECT_EQ(named(before, "latency"), std::vector<Json>{latency(1, 1024.0 / 48000.0)});
  EXPECT_EQ(exchange({{"cmd", "poll-latency"}}), std::vector<Json>{polled_with(1024)});
}

TEST_F(Slots, APluginPrintingToStandardOutputDoesNotDisturbTheEvents) {
  auto answer = exchange(add_slot(1, test_plugin("stdout_talker.clap")));
  const std::vector<Json> added = {Json{{"event", "slot-added"}, {"slot", 1}, {"name", "Stdout Talker"}}};
  EXPECT_EQ(answer, added);
  auto block = SharedBlock::create();
  ASSERT_TRUE(block);
  auto prepared = exchange({{"cmd", "prepare"}, {"shm", block->name()}, {"rate", 48000}, {"generation", 1}});
  ASSERT_EQ(prepared.size(), 2u);
  EXPECT_EQ(prepared[0]["generation"], 1);
  EXPECT_EQ(prepared[1], latency(1, 0.0));
}

}  // namespace
}  // namespace velt::engine_test
