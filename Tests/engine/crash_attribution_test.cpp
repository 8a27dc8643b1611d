// An engine that dies of a fault in a plug-in leaves in the shared block which slot took it down and
// on which thread: the audio thread in process, the main thread in a command or while loading. The
// crashing plug-in sits second in a chain of gains, so the block must name it and not its neighbours.
// An engine killed from outside while idle names none.
#include <signal.h>

#include <thread>

#include "engine_session.h"

namespace velt::engine_test {
namespace {

using velt::client::EngineFault;
using velt::client::EngineThread;

using CrashAttribution = EngineTest;

constexpr int kFirst = 10;
constexpr int kCrashing = 20;
constexpr int kLast = 30;

// How a test makes the crashing plug-in crash.
enum class Trigger { kProcess, kParamText, kRestoreState, kLoad };

struct Case {
  const char* uid;
  Trigger trigger;
  int signal;
  EngineThread thread;
};

const Case kCases[] = {
    {"velt.test.crash.process", Trigger::kProcess, SIGSEGV, EngineThread::kAudio},
    {"velt.test.crash.stack", Trigger::kProcess, SIGSEGV, EngineThread::kAudio},
    {"velt.test.crash.param-text", Trigger::kParamText, SIGABRT, EngineThread::kMain},
    {"velt.test.crash.state", Trigger::kRestoreState, SIGFPE, EngineThread::kMain},
    {"velt.test.crash.init", Trigger::kLoad, SIGILL, EngineThread::kMain},
};

Json add_slot(int id, const std::string& path, const std::string& uid = "") {
  return {{"cmd", "add-slot"}, {"id", id}, {"path", path}, {"uid", uid}, {"route", 0}};
}

Json set_crash(int id) { return {{"cmd", "set-param"}, {"id", id}, {"param", "Crash"}, {"value", 1.0}}; }

// Runs periods until the engine stops answering them; false when it answered them all.
bool engine_stops_answering(SharedBlock& block) {
  for (int period = 0; period < 20; ++period) {
    if (!block.run_period(64, 1, Millis(1000))) return true;
  }
  return false;
}

TEST_F(CrashAttribution, TheBlockNamesTheSlotAndThreadThatFaulted) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.uid);
    if (!engine) SetUp();
    const std::string crashing = test_plugin("crashing.clap");
    const std::string gain = test_plugin("stereo_gain.clap");
    SharedBlock block = prepareBlock();
    addSlot(kFirst, gain);
    fill_source(block, 0, 64, [](auto, auto) { return 0.25f; });

    if (c.trigger == Trigger::kLoad) {
      engine->send(add_slot(kCrashing, crashing, c.uid));
    } else {
      const auto added = exchange(add_slot(kCrashing, crashing, c.uid));
      ASSERT_FALSE(named(added, "slot-added").empty());
      addSlot(kLast, gain);
      ASSERT_TRUE(block.run_period(64));
      // Running, idle between commands: no thread is in a plug-in, and no fault is recorded.
      EXPECT_EQ(block.working_slot(EngineThread::kAudio), std::nullopt);
      EXPECT_EQ(block.working_slot(EngineThread::kMain), std::nullopt);
      EXPECT_FALSE(block.fault().has_value());
      switch (c.trigger) {
        case Trigger::kProcess:
          ASSERT_EQ(named(exchange(set_crash(kCrashing)), "param-set").size(), 1u);
          EXPECT_TRUE(engine_stops_answering(block));
          break;
        case Trigger::kParamText:
          engine->send(set_crash(kCrashing));
          break;
        case Trigger::kRestoreState: {
          const auto saved = named(exchange({{"cmd", "get-state"}, {"id", kCrashing}}), "state");
          ASSERT_EQ(saved.size(), 1u);
          engine->send({{"cmd", "restore-state"}, {"id", kCrashing}, {"state", saved[0]["chunks"]}});
          break;
        }
        case Trigger::kLoad:
          break;
      }
    }

    EXPECT_EQ(engine->wait_exit(Millis(5000)), 128 + c.signal);
    const std::optional<EngineFault> fault = block.fault();
    ASSERT_TRUE(fault.has_value());
    EXPECT_EQ(fault->signal, c.signal);
    EXPECT_EQ(fault->thread, c.thread);
    EXPECT_EQ(fault->slot, kCrashing);
    // The other thread was in no plug-in.
    const EngineThread other = c.thread == EngineThread::kAudio ? EngineThread::kMain : EngineThread::kAudio;
    EXPECT_EQ(block.working_slot(other), std::nullopt);
    engine.reset();
  }
}

// A plug-in that hangs in process: the app, which kills the engine for it, still reads which slot the
// audio thread was in, but no fault.
TEST_F(CrashAttribution, AHungPluginIsNamedAsTheAudioThreadsWorkingSlot) {
  SharedBlock block = prepareBlock();
  addSlot(kFirst, test_plugin("stereo_gain.clap"));
  ASSERT_FALSE(named(exchange(add_slot(kCrashing, test_plugin("crashing.clap"), "velt.test.hang.process")), "slot-added").empty());
  addSlot(kLast, test_plugin("stereo_gain.clap"));
  ASSERT_EQ(named(exchange(set_crash(kCrashing)), "param-set").size(), 1u);
  EXPECT_FALSE(block.run_period(64, 1, Millis(500)));
  EXPECT_EQ(block.working_slot(EngineThread::kAudio), kCrashing);
  EXPECT_EQ(block.working_slot(EngineThread::kMain), std::nullopt);
  ASSERT_EQ(::kill(engine->pid(), SIGKILL), 0);
  EXPECT_EQ(engine->wait_exit(Millis(5000)), 128 + SIGKILL);
  EXPECT_FALSE(block.fault().has_value());
  EXPECT_EQ(block.working_slot(EngineThread::kAudio), kCrashing);
}

TEST_F(CrashAttribution, AnEngineKilledFromOutsideWhileIdleNamesNoSlot) {
  SharedBlock block = prepareBlock();
  addSlot(kFirst, test_plugin("stereo_gain.clap"));
  addSlot(kCrashing, test_plugin("stereo_gain.clap"));
  for (int period = 0; period < 5; ++period) ASSERT_TRUE(block.run_period(64));
  ASSERT_EQ(::kill(engine->pid(), SIGKILL), 0);
  EXPECT_EQ(engine->wait_exit(Millis(5000)), 128 + SIGKILL);
  EXPECT_FALSE(block.fault().has_value());
  EXPECT_EQ(block.working_slot(EngineThread::kAudio), std::nullopt);
  EXPECT_EQ(block.working_slot(EngineThread::kMain), std::nullopt);
}

}  // namespace
}  // namespace velt::engine_test
