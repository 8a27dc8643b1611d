// The engine client library on its own: the shared block it creates, the engine process it runs (here
// against a small stand-in engine, stub_engine.cpp, so that faults point at the library) and where it
// looks for the engine.
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <algorithm>

#include <gtest/gtest.h>

#include "block_layout.h"
#include "engine_client.h"
#include "scratch_dir.h"

namespace velt::client {
namespace {

const std::string kStub = CLIENT_STUB_ENGINE;

std::string shm_path(const std::string& name) { return "/dev/shm" + name; }

TEST(SharedBlock, CreatesAStampedObjectOfTheBlockSizeAndUnlinksItWhenGone) {
  std::string name;
  {
    auto block = SharedBlock::create();
    ASSERT_TRUE(block) << block.error();
    name = block->name();
    ASSERT_EQ(name.front(), '/');
    struct stat info {};
    ASSERT_EQ(::stat(shm_path(name).c_str(), &info), 0);
    EXPECT_EQ(static_cast<std::size_t>(info.st_size), block::kSize);
    std::uint32_t magic = 0, version = 0;
    std::memcpy(&magic, block->base() + 0, 4);
    std::memcpy(&version, block->base() + 4, 4);
    EXPECT_EQ(magic, 0x564C5453u);
    EXPECT_EQ(std::memcmp(block->base(), "STLV", 4), 0);  // little-endian bytes in memory
    EXPECT_EQ(version, 5u);
    EXPECT_EQ(block->state(), 0u);
  }
  EXPECT_NE(::access(shm_path(name).c_str(), F_OK), 0);
}

TEST(SharedBlock, StampsTheRequestedVersion) {
  auto block = SharedBlock::create(4);
  ASSERT_TRUE(block) << block.error();
  std::uint32_t version = 0;
  std::memcpy(&version, block->base() + 4, 4);
  EXPECT_EQ(version, 4u);
}

TEST(SharedBlock, EachBlockGetsItsOwnName) {
  auto a = SharedBlock::create();
  auto b = SharedBlock::create();
  ASSERT_TRUE(a && b);
  EXPECT_NE(a->name(), b->name());
}

TEST(SharedBlock, SampleAreasSitAtTheirByteOffsets) {
  auto block = SharedBlock::create();
  ASSERT_TRUE(block) << block.error();
  auto offset = [&](const void* p) { return static_cast<const std::uint8_t*>(p) - block->base(); };
  struct Case {
    std::uint32_t source, channel;
    std::ptrdiff_t bytes;
  };
  for (Case c : {Case{0, 0, 304}, Case{0, 1, 304 + 16384}, Case{1, 0, 304 + 32768}, Case{31, 1, 1048880 - 16384}}) {
    EXPECT_EQ(offset(block->input(c.source, c.channel)), c.bytes) << c.source << "/" << c.channel;
  }
  EXPECT_EQ(offset(block->output(0)), 1048880);
  EXPECT_EQ(offset(block->output(1)), 1048880 + 16384);
  EXPECT_EQ(offset(block->output(1) + 4096), static_cast<std::ptrdiff_t>(block::kSize));
}

TEST(SharedBlock, OfferWritesTheHeaderWordsAndTheOfferedState) {
  auto block = SharedBlock::create();
  ASSERT_TRUE(block) << block.error();
  block->offer(77, 128, 0b1001);
  auto u64_at = [&](std::size_t at) { std::uint64_t v; std::memcpy(&v, block->base() + at, 8); return v; };
  auto u32_at = [&](std::size_t at) { std::uint32_t v; std::memcpy(&v, block->base() + at, 4); return v; };
  EXPECT_EQ(u64_at(24), 2u);
  EXPECT_EQ(u64_at(32), 77u);
  EXPECT_EQ(u32_at(48), 128u);
  EXPECT_EQ(u64_at(56), 0b1001u);
  // Nobody completes it, so waiting gives up.
  EXPECT_FALSE(block->wait_completed(Millis(30)));
}

TEST(SharedBlock, ReadsStatusDoneCycleAndMetricsWhereTheEngineWritesThem) {
  auto block = SharedBlock::create();
  ASSERT_TRUE(block) << block.error();
  std::uint32_t status = 6;
  std::uint64_t done = 41, metric = 1234;
  std::memcpy(block->base() + 64, &status, 4);
  std::memcpy(block->base() + 40, &done, 8);
  std::memcpy(block->base() + 72 + 8 * 19, &metric, 8);
  EXPECT_EQ(block->status(), 6u);
  EXPECT_EQ(block->done_cycle(), 41u);
  EXPECT_EQ(block->metric(19), 1234u);
}

TEST(EngineProcess, StartsTheProgramWithItsPathAsArgumentZeroAndOnlyDescriptorThreeAdded) {
  auto first = EngineProcess::start(kStub, {"STUB_TAG=first"});
  ASSERT_TRUE(first) << first.error();
  auto second = EngineProcess::start(kStub, {"STUB_TAG=second"});
  ASSERT_TRUE(second) << second.error();
  std::vector<Json> descriptors;
  for (auto [process, tag] : {std::pair{&*first, "first"}, std::pair{&*second, "second"}}) {
    auto ready = process->wait_event("ready");
    ASSERT_TRUE(ready);
    EXPECT_EQ((*ready)["argv0"], kStub);
    EXPECT_EQ((*ready)["tag"], tag);
    EXPECT_EQ(std::ranges::count((*ready)["fds"], Json(3)), 1);
    descriptors.push_back((*ready)["fds"]);
  }
  // The second engine must not inherit the first one's channel (closing it would then not end the
  // first engine): both see the same descriptors.
  EXPECT_EQ(descriptors[0], descriptors[1]);
}

TEST(EngineProcess, RefusesAProgramThatDoesNotExist) {
  auto process = EngineProcess::start("/nonexistent/velt-engine");
  ASSERT_FALSE(process);
  EXPECT_NE(process.error().find("/nonexistent/velt-engine"), std::string::npos);
}

TEST(EngineProcess, SendsCommandsAndReadsTheirAnswers) {
  auto process = EngineProcess::start(kStub);
  ASSERT_TRUE(process) << process.error();
  ASSERT_TRUE(process->wait_event("ready"));
  for (const Json& value : {Json(1), Json("text with \"quotes\" and \n newline"), Json::array({1, 2}),
                            Json::object({{"a", nullptr}}), Json(std::string(200000, 'x'))}) {
    ASSERT_TRUE(process->send({{"cmd", "echo"}, {"value", value}}));
    auto echo = process->next_event();
    ASSERT_TRUE(echo);
    EXPECT_EQ((*echo)["value"], value);
  }
}

TEST(EngineProcess, CutsEventsAtLineFeedsAcrossReadsAndSkipsLinesThatAreNotObjects) {
  auto process = EngineProcess::start(kStub);
  ASSERT_TRUE(process) << process.error();
  ASSERT_TRUE(process->wait_event("ready"));
  ASSERT_TRUE(process->send_raw("{\"cmd\":\"bu"));
  ASSERT_TRUE(process->send_raw("rst\"}\n"));
  std::vector<std::string> names;
  while (auto event = process->next_event(Millis(2000))) {
    names.push_back((*event)["event"]);
    if (names.size() == 3) break;
  }
  EXPECT_EQ(names, (std::vector<std::string>{"one", "two", "three"}));
}

TEST(EngineProcess, WaitEventKeepsTheEventsItSkips) {
  auto process = EngineProcess::start(kStub);
  ASSERT_TRUE(process) << process.error();
  ASSERT_TRUE(process->send({{"cmd", "echo"}, {"value", 1}}));
  ASSERT_TRUE(process->send({{"cmd", "burst"}}));
  std::vector<Json> skipped;
  auto two = process->wait_event("two", Millis(5000), &skipped);
  ASSERT_TRUE(two);
  ASSERT_EQ(skipped.size(), 3u);
  EXPECT_EQ(skipped[0]["event"], "ready");
  EXPECT_EQ(skipped[1]["event"], "echo");
  EXPECT_EQ(skipped[2]["event"], "one");
  EXPECT_FALSE(process->wait_event("never", Millis(100)));
}

TEST(EngineProcess, ReportsHowTheProcessEnded) {
  auto process = EngineProcess::start(kStub);
  ASSERT_TRUE(process) << process.error();
  EXPECT_FALSE(process->wait_exit(Millis(50)));  // still reading its channel
  process->close_channel();
  EXPECT_EQ(process->wait_exit(), 0);
  EXPECT_FALSE(process->send({{"cmd", "echo"}}));
  EXPECT_FALSE(process->next_event(Millis(10)));

  auto failing = EngineProcess::start(kStub);
  ASSERT_TRUE(failing) << failing.error();
  ASSERT_TRUE(failing->send({{"cmd", "exit"}, {"code", 7}}));
  EXPECT_EQ(failing->wait_exit(), 7);
  EXPECT_EQ(failing->wait_exit(), 7);  // asking again gives the same answer
  ASSERT_TRUE(failing->wait_event("ready"));  // what was sent before the end is still read
  EXPECT_FALSE(failing->next_event(Millis(1000)));  // then the channel is closed
}

TEST(EngineProcess, MovingHandsOverTheChild) {
  auto process = EngineProcess::start(kStub);
  ASSERT_TRUE(process) << process.error();
  pid_t pid = process->pid();
  EngineProcess moved = std::move(*process);
  EXPECT_EQ(moved.pid(), pid);
  EXPECT_TRUE(moved.wait_event("ready"));
  moved.close_channel();
  EXPECT_EQ(moved.wait_exit(), 0);
}

TEST(DriverHandshake, PeriodsGoToAnotherProcessAndComeBackCompleted) {
  auto block = SharedBlock::create();
  ASSERT_TRUE(block) << block.error();
  auto process = EngineProcess::start(kStub);
  ASSERT_TRUE(process) << process.error();
  constexpr int kPeriods = 50;
  ASSERT_TRUE(process->send({{"cmd", "serve"}, {"shm", block->name()}, {"periods", kPeriods}, {"gain", 2.0}}));
  for (int period = 1; period <= kPeriods; ++period) {
    std::uint32_t frames = 1 + (period * 37) % 4096;
    for (std::uint32_t c = 0; c < 2; ++c)
      for (std::uint32_t f = 0; f < frames; ++f) block->input(0, c)[f] = static_cast<float>(period + c + f);
    ASSERT_TRUE(block->run_period(frames)) << "period " << period;
    EXPECT_EQ(block->state(), block::kStateCompleted);
    EXPECT_EQ(block->done_cycle(), static_cast<std::uint64_t>(period));
    EXPECT_EQ(block->status(), frames);
    EXPECT_EQ(block->output(1)[frames - 1], 2.0f * static_cast<float>(period + 1 + frames - 1));
  }
  auto served = process->wait_event("served");
  ASSERT_TRUE(served);
  EXPECT_EQ((*served)["magic"], block::kMagic);
  EXPECT_EQ((*served)["version"], 5);
  EXPECT_EQ(block->metric(block::kMetricPeriods), static_cast<std::uint64_t>(kPeriods));
}

TEST(DriverPaths, DefaultEnginePathPointsIntoTheAppBundle) {
  EXPECT_TRUE(default_engine_path().ends_with("/Velt.app/Contents/MacOS/velt-engine"));
}

// A program in a bundle that was moved finds the engine beside itself; anything there that cannot be
// run as the engine leaves the build's own.
TEST(DriverPaths, TheEngineBesideTheProgramComesFirst) {
  testing::ScratchDir dir("velt-engine-path");
  const std::filesystem::path beside = dir.path() / "velt-engine";
  EXPECT_EQ(engine_path_beside(dir.path().string(), "/built/velt-engine"), "/built/velt-engine");
  std::filesystem::create_directory(beside);
  EXPECT_EQ(engine_path_beside(dir.path().string(), "/built/velt-engine"), "/built/velt-engine");
  std::filesystem::remove(beside);
  { std::ofstream(beside) << "#!/bin/sh\n"; }
  EXPECT_EQ(engine_path_beside(dir.path().string(), "/built/velt-engine"), "/built/velt-engine");
  std::filesystem::permissions(beside, std::filesystem::perms::owner_exec, std::filesystem::perm_options::add);
  EXPECT_EQ(engine_path_beside(dir.path().string(), "/built/velt-engine"), beside.string());
}

}  // namespace
}  // namespace velt::client
