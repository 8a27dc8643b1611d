// "prepare" and "unprepare" on a real engine process: mapping the shared block, clamping the sizes,
// the errors, and starting and stopping the audio thread.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "block_layout.h"
#include "engine_session.h"

namespace velt::engine_test {
namespace {

namespace blk = velt::block;
using Prepare = EngineTest;

Json prepare_command(const std::string& shm, Json rate, Json max_block, Json period_frames) {
  Json command = {{"cmd", "prepare"}, {"shm", shm}};
  if (!rate.is_null()) command["rate"] = rate;
  if (!max_block.is_null()) command["maxBlock"] = max_block;
  if (!period_frames.is_null()) command["periodFrames"] = period_frames;
  return command;
}

Json prepare_error(const std::string& message) {
  return {{"event", "error"}, {"what", "prepare"}, {"slot", -1}, {"message", message}};
}

std::uint64_t period_ns(std::uint32_t frames, std::uint32_t rate) {
  return static_cast<std::uint64_t>(static_cast<double>(frames) / rate * 1e9);
}

// The max block shows in which frame counts a period accepts; the period in metric 25.
TEST_F(Prepare, ClampsMaxBlockAndPeriodFrames) {
  struct Case {
    Json max_block, period_frames;
    std::uint32_t expected_max_block, expected_period;
  };
  const Case cases[] = {
      {nullptr, nullptr, 4096, 4096}, {0, 0, 4096, 4096},       {-5, 64, 4096, 64},
      {8192, 100, 4096, 100},         {256, 0, 256, 256},       {256, 9999, 256, 256},
      {256, 64, 256, 64},             {1, 1, 1, 1},             {4096, 4096, 4096, 4096},
      {"512", -1, 4096, 4096},
  };
  const std::uint32_t rate = 8192;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "maxBlock " << c.max_block << " periodFrames " << c.period_frames);
    auto block = SharedBlock::create();
    ASSERT_TRUE(block) << block.error();
    auto answer = exchange(prepare_command(block->name(), rate, c.max_block, c.period_frames));
    ASSERT_EQ(answer.size(), 1u);
    EXPECT_EQ(answer[0]["event"], "prepared");

    ASSERT_TRUE(block->run_period(c.expected_max_block));
    EXPECT_EQ(block->status(), 0u);
    ASSERT_TRUE(block->run_period(c.expected_max_block + 1));
    EXPECT_EQ(block->status(), 2u);
    EXPECT_EQ(block->metric(blk::kMetricPeriodNs), period_ns(c.expected_period, rate));
  }
}

TEST_F(Prepare, RefusesAMissingOrUnusableSampleRate) {
  auto block = SharedBlock::create();
  ASSERT_TRUE(block);
  for (Json rate : {Json(nullptr), Json(0), Json(-48000), Json("48000"), Json(0.5)}) {
    EXPECT_EQ(exchange(prepare_command(block->name(), rate, 256, 0)),
              std::vector<Json>{prepare_error("missing sample rate")})
        << rate;
  }
  EXPECT_FALSE(process_maps(engine->pid(), block->name()));
}

// A rate outside the audio range would reach every plug-in's buffers; the running session stays.
TEST_F(Prepare, RefusesARateOutsideTheAudioRangeAndChangesNothing) {
  SharedBlock block = prepareBlock();
  ASSERT_TRUE(block.run_period(64));
  auto other = SharedBlock::create();
  ASSERT_TRUE(other);
  for (Json rate : {Json(4294967295u), Json(7999), Json(768001), Json(1), Json(1e12)}) {
    EXPECT_EQ(exchange(prepare_command(other->name(), rate, 256, 0)),
              std::vector<Json>{prepare_error("rate out of range: it must lie between 8000 and 768000 Hz")})
        << rate;
  }
  EXPECT_FALSE(process_maps(engine->pid(), other->name()));
  fill_source(block, 0, 64, [](auto, auto) { return 0.5f; });
  ASSERT_TRUE(block.run_period(64)) << "the session prepared before is still served";
  EXPECT_EQ(block.output(0)[63], 0.5f);
  for (Json rate : {Json(8000), Json(768000)}) {
    EXPECT_EQ(exchange(prepare_command(other->name(), rate, 256, 0)).at(0)["event"], "prepared") << rate;
  }
}

TEST_F(Prepare, NamesTheSystemsTextWhenTheObjectDoesNotExist) {
  EXPECT_EQ(exchange(prepare_command("/velt-no-such-block", 48000, 256, 0)),
            std::vector<Json>{prepare_error("shm_open failed: " + std::string(std::strerror(ENOENT)))});
  EXPECT_EQ(exchange(prepare_command("", 48000, 256, 0)).at(0)["what"], "prepare");
}

TEST_F(Prepare, RefusesAForeignHeaderAndLeavesNothingMapped) {
  auto old_version = SharedBlock::create(4);
  ASSERT_TRUE(old_version);
  EXPECT_EQ(exchange(prepare_command(old_version->name(), 48000, 256, 0)),
            std::vector<Json>{prepare_error("shm header mismatch")});
  EXPECT_FALSE(process_maps(engine->pid(), old_version->name()));

  auto wrong_magic = SharedBlock::create();
  ASSERT_TRUE(wrong_magic);
  std::memcpy(wrong_magic->base(), "VLTS", 4);  // the bytes in the wrong order
  EXPECT_EQ(exchange(prepare_command(wrong_magic->name(), 48000, 256, 0)),
            std::vector<Json>{prepare_error("shm header mismatch")});
  EXPECT_FALSE(process_maps(engine->pid(), wrong_magic->name()));
}

// Mapping an object shorter than the layout would crash the engine at the first touch.
TEST_F(Prepare, RefusesAnObjectShorterThanTheLayoutAndKeepsRunning) {
  const std::string name = "/velt-engine-test-short-" + std::to_string(::getpid());
  int fd = ::shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, 4096), 0);
  std::uint32_t header[2] = {blk::kMagic, blk::kVersion};
  ASSERT_EQ(::write(fd, header, sizeof header), static_cast<ssize_t>(sizeof header));
  ::close(fd);

  auto answer = exchange(prepare_command(name, 48000, 256, 0));
  ::shm_unlink(name.c_str());
  ASSERT_EQ(answer.size(), 1u);
  EXPECT_EQ(answer[0]["what"], "prepare");
  EXPECT_EQ(answer[0]["message"], "shm too small: 4096 bytes, need 1081648");
  EXPECT_FALSE(process_maps(engine->pid(), name));
  EXPECT_EQ(exchange({{"cmd", "unprepare"}}).size(), 1u);
}

TEST_F(Prepare, EchoesTheGenerationAndAnswersOnePreparedEvent) {
  auto block = SharedBlock::create();
  ASSERT_TRUE(block);
  Json command = prepare_command(block->name(), 48000, 256, 0);
  const std::vector<Json> plain = {Json{{"event", "prepared"}, {"failures", Json::array()}, {"generation", 0}}};
  EXPECT_EQ(exchange(command), plain);
  command["generation"] = {{"n", 3}};
  const std::vector<Json> echoed = {
      Json{{"event", "prepared"}, {"failures", Json::array()}, {"generation", {{"n", 3}}}}};
  EXPECT_EQ(exchange(command), echoed);
}

// A prepare always starts from nothing: the old block is let go, without an unprepared event.
TEST_F(Prepare, PrepareWhilePreparedMovesToTheNewBlock) {
  SharedBlock first = prepareBlock();
  ASSERT_TRUE(first.run_period(64));
  SharedBlock second = prepareBlock();  // checks that the answer is a single prepared event
  EXPECT_FALSE(process_maps(engine->pid(), first.name()));
  EXPECT_TRUE(process_maps(engine->pid(), second.name()));

  fill_source(second, 0, 64, [](auto c, auto f) { return 0.25f; });
  ASSERT_TRUE(second.run_period(64));
  EXPECT_EQ(second.output(1)[63], 0.25f);
  first.offer(99, 64, 1);
  EXPECT_FALSE(first.wait_completed(Millis(300))) << "the old block is no longer served";
}

TEST_F(Prepare, AFailedPrepareLeavesTheEngineUnprepared) {
  SharedBlock block = prepareBlock();
  ASSERT_TRUE(block.run_period(64));
  ASSERT_EQ(exchange(prepare_command("/velt-no-such-block", 48000, 256, 0)).at(0)["event"], "error");
  EXPECT_FALSE(process_maps(engine->pid(), block.name()));
  block.offer(50, 64, 1);
  EXPECT_FALSE(block.wait_completed(Millis(300)));
}

TEST_F(Prepare, UnprepareAnswersAlsoWhenNotPreparedAndStopsTheAudio) {
  const std::vector<Json> kUnprepared = {Json{{"event", "unprepared"}}};
  EXPECT_EQ(exchange({{"cmd", "unprepare"}}), kUnprepared);

  SharedBlock block = prepareBlock();
  ASSERT_TRUE(block.run_period(64));
  EXPECT_EQ(exchange({{"cmd", "unprepare"}}), kUnprepared);
  EXPECT_FALSE(process_maps(engine->pid(), block.name()));
  block.offer(7, 64, 1);
  EXPECT_FALSE(block.wait_completed(Millis(300)));
}

}  // namespace
}  // namespace velt::engine_test
