// Plug-ins that throw a C++ exception out of a call the engine makes: the engine answers the
// command's error (main thread) or marks the slot failed (audio thread), and goes on serving.
#include "engine_session.h"

namespace velt::engine_test {
namespace {

using ThrowingPlugins = EngineTest;

struct Case {
  std::string plugin;  // the test plug-in's file name
  enum Call { kActivate, kProcess, kState } call;
};

const Case kCases[] = {
    {"throws_in_activate.clap", Case::kActivate}, {"throws_in_activate.vst3", Case::kActivate},
    {"throws_in_process.clap", Case::kProcess},   {"throws_in_process.vst3", Case::kProcess},
    {"throws_in_state.clap", Case::kState},       {"throws_in_state.vst3", Case::kState},
};

TEST_F(ThrowingPlugins, AnswerTheCommandsErrorOrFailTheSlotAndTheEngineGoesOn) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.plugin);
    const std::string path = test_plugin(c.plugin);
    switch (c.call) {
      case Case::kActivate: {
        SharedBlock block = prepareBlock();
        const auto answer = exchange({{"cmd", "add-slot"}, {"id", 1}, {"path", path}, {"uid", ""}, {"route", 0}});
        ASSERT_EQ(answer.size(), 1u);
        EXPECT_EQ(answer[0].value("event", ""), "error");
        EXPECT_EQ(answer[0].value("what", ""), "add-slot");
        EXPECT_NE(answer[0].value("message", "").find("threw"), std::string::npos) << answer[0].dump();
        exchange({{"cmd", "unprepare"}});
        break;
      }
      case Case::kProcess: {
        SharedBlock block = prepareBlock();
        addSlot(1, path);
        fill_source(block, 0, 64, [](auto, auto) { return 0.5f; });
        for (int period = 0; period < 2; ++period) {
          ASSERT_TRUE(block.run_period(64));
          EXPECT_EQ(block.status(), 2u);
          EXPECT_EQ(block.output(0)[0], 0.0f);
        }
        EXPECT_EQ(engine->wait_event("slot-process-failed").value_or(Json()),
                  Json({{"event", "slot-process-failed"}, {"slot", 1}}));
        exchange({{"cmd", "remove-slot"}, {"id", 1}});
        ASSERT_TRUE(block.run_period(64));
        EXPECT_EQ(block.status(), 0u);
        exchange({{"cmd", "unprepare"}});
        break;
      }
      case Case::kState: {
        addSlot(1, path);
        const auto saved = exchange({{"cmd", "get-state"}, {"id", 1}});
        ASSERT_EQ(saved.size(), 1u);
        const auto answer = exchange({{"cmd", "restore-state"}, {"id", 1}, {"state", saved[0].value("chunks", Json())}});
        ASSERT_EQ(answer.size(), 1u);
        EXPECT_EQ(answer[0].value("what", ""), "restore-state");
        EXPECT_NE(answer[0].value("message", "").find("threw"), std::string::npos) << answer[0].dump();
        break;
      }
    }
    exchange({{"cmd", "remove-slot"}, {"id", 1}});
    EXPECT_EQ(named(exchange({{"cmd", "ping"}}), "pong").size(), 1u) << "the engine still answers";
  }
}

}  // namespace
}  // namespace velt::engine_test
