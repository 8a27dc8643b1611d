// Commands racing the periods: while a thread of the test runs periods back to back, as the app
// does, the main thread adds, removes, reorders, bypasses and reroutes slots, sets parameters, saves
// and restores state, and unprepares and prepares again. The engine must answer every command, keep
// every period it completes finite, and end cleanly. Built under ThreadSanitizer too (Tools/race.sh),
// where the engine's clean exit also means no data race was reported.
#include <atomic>
#include <cmath>
#include <thread>

#include "engine_session.h"

namespace velt::engine_test {
namespace {

using CommandRace = EngineTest;

constexpr std::uint32_t kFrames = 64;

TEST_F(CommandRace, CommandsRaceThePeriodsWithoutHarm) {
  const std::string plugins[] = {test_plugin("stereo_gain.clap"), test_plugin("state_keeper.clap"),
                                 test_plugin("test_effect.vst3")};
  SharedBlock block = prepareBlock(48000, 256, kFrames);
  const Json prepare = {{"cmd", "prepare"}, {"shm", block.name()}, {"rate", 48000}, {"maxBlock", 256},
                        {"periodFrames", kFrames}};

  std::atomic<std::uint64_t> completed{0};
  std::atomic<std::uint64_t> non_finite{0};
  // Asked to stop and joined however the test ends, a failed assertion included.
  std::jthread app([&](std::stop_token stop) {
    fill_source(block, 0, kFrames, [](auto c, auto f) { return c == 0 ? 0.25f : -0.25f * static_cast<float>(f % 2); });
    while (!stop.stop_requested()) {
      // An unprepared engine does not answer; the period is offered again.
      if (!block.run_period(kFrames, 1, Millis(50))) continue;
      ++completed;
      for (std::uint32_t c = 0; c < 2; ++c)
        for (std::uint32_t f = 0; f < kFrames; ++f)
          if (!std::isfinite(block.output(c)[f])) ++non_finite;
    }
  });

  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE(round);
    for (int id = 1; id <= 3; ++id) addSlot(id, plugins[id - 1]);
    exchange({{"cmd", "set-order"}, {"ids", {3, 1, 2}}});
    exchange({{"cmd", "set-bypass"}, {"slots", {{{"id", 1}, {"on", true}}, {{"id", 2}, {"on", round % 2 == 0}}}}});
    exchange({{"cmd", "set-route"}, {"id", 3}, {"route", round % 3}});
    setGain(1, 0.5 + 0.1 * round);
    exchange({{"cmd", "set-param"}, {"id", 2}, {"req", round}, {"param", "Level"}, {"value", 0.1 * (round % 10)}});
    const auto saved = exchange({{"cmd", "get-state"}, {"id", 2}});
    ASSERT_EQ(named(saved, "state").size(), 1u);
    exchange({{"cmd", "restore-state"}, {"id", 2}, {"state", named(saved, "state")[0]["chunks"]}});
    exchange({{"cmd", "get-state"}, {"id", 3}});
    if (round % 4 == 3) {
      EXPECT_EQ(named(exchange({{"cmd", "unprepare"}}), "unprepared").size(), 1u);
      EXPECT_EQ(named(exchange(prepare), "prepared").size(), 1u);
    }
    exchange({{"cmd", "remove-slot"}, {"id", round % 3 + 1}});
    exchange({{"cmd", "set-order"}, {"ids", {2, 3, 1}}});
    for (int id = 1; id <= 3; ++id) exchange({{"cmd", "remove-slot"}, {"id", id}});
  }
  app.request_stop();
  app.join();
  EXPECT_GT(completed.load(), 0u);
  EXPECT_EQ(non_finite.load(), 0u);

  exchange({{"cmd", "unprepare"}});
  engine->close_channel();
  EXPECT_EQ(engine->wait_exit(Millis(20000)), 0) << "a clean end (under ThreadSanitizer: no race reported)";
}

}  // namespace
}  // namespace velt::engine_test
