#include "engine_session.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "block_layout.h"

namespace velt::engine_test {

void EngineTest::SetUp() {
  auto started = EngineProcess::start(velt::client::default_engine_path());
  ASSERT_TRUE(started.has_value()) << started.error();
  engine.emplace(std::move(*started));
  auto first = engine->next_event();
  ASSERT_TRUE(first.has_value()) << "no ready event";
  ready = *first;
}

std::vector<Json> EngineTest::drainToBarrier() {
  const std::string mark = "barrier-" + std::to_string(++barrier_);
  engine->send({{"cmd", "ping"}, {"graphRevision", mark}});
  std::vector<Json> events;
  for (;;) {
    // Generous: a command before the barrier may be the first editor window of a sanitizer build,
    // which loads the toolkit and its fonts slowly.
    auto event = engine->next_event(Millis(20000));
    if (!event) {
      ADD_FAILURE() << "the engine did not answer the barrier ping";
      return events;
    }
    if (event->value("event", "") == "pong" && event->value("graphRevision", Json()) == mark) return events;
    events.push_back(std::move(*event));
  }
}

std::vector<Json> EngineTest::exchange(const Json& command) {
  engine->send(command);
  return drainToBarrier();
}

std::vector<Json> EngineTest::exchangeRaw(std::string_view bytes) {
  engine->send_raw(bytes);
  return drainToBarrier();
}

SharedBlock EngineTest::prepareBlock(std::uint32_t rate, std::uint32_t max_block, std::uint32_t period_frames) {
  auto block = SharedBlock::create();
  if (!block) {
    ADD_FAILURE() << block.error();
    std::abort();
  }
  auto answer = exchange({{"cmd", "prepare"},
                          {"shm", block->name()},
                          {"rate", rate},
                          {"maxBlock", max_block},
                          {"periodFrames", period_frames}});
  EXPECT_GE(answer.size(), 1u);
  if (!answer.empty()) {
    EXPECT_EQ(answer[0].value("event", ""), "prepared") << answer[0];
    EXPECT_EQ(answer[0].value("failures", Json()), Json::array()) << answer[0];
  }
  return std::move(*block);
}

void EngineTest::addSlot(std::int32_t id, const std::string& path, std::uint32_t route) {
  auto answer = exchange({{"cmd", "add-slot"}, {"id", id}, {"path", path}, {"route", route}});
  ASSERT_GE(answer.size(), 1u) << path;
  EXPECT_EQ(answer[0].value("event", ""), "slot-added") << answer[0];
  EXPECT_EQ(answer[0].value("slot", -1), id);
}

void EngineTest::setGain(std::int32_t id, double gain) {
  auto answer = exchange({{"cmd", "set-param"}, {"id", id}, {"param", "Gain"}, {"value", gain / 2.0}});
  ASSERT_EQ(answer.size(), 1u);
  EXPECT_EQ(answer[0].value("event", ""), "param-set") << answer[0];
}

std::vector<Json> EngineTest::eventsAfterTicks() {
  std::this_thread::sleep_for(Millis(200));
  return drainToBarrier();
}

std::vector<Json> named(const std::vector<Json>& events, std::string_view name) {
  std::vector<Json> matching;
  for (const Json& e : events)
    if (e.value("event", "") == name) matching.push_back(e);
  return matching;
}

void poison_output(SharedBlock& block, float value) {
  for (std::uint32_t c = 0; c < 2; ++c) {
    auto* out = reinterpret_cast<float*>(block.base() + velt::block::output_offset(c));
    for (std::uint32_t f = 0; f < velt::block::kMaxFrames; ++f) out[f] = value;
  }
}

std::string test_plugin(std::string_view file_name) {
  std::filesystem::path path = std::filesystem::path(VELT_TEST_PLUGIN_DIR) / file_name;
  EXPECT_TRUE(std::filesystem::exists(path)) << path << " was not built";
  return path.string();
}

std::string real_plugin(std::string_view file_name) {
  std::filesystem::path path = std::filesystem::path(VELT_REAL_PLUGIN_DIR) / file_name;
  if (file_name.ends_with(".vst3")) path = std::filesystem::path(VELT_REAL_PLUGIN_DIR).parent_path() / "vst3" / file_name;
  return std::filesystem::exists(path) ? path.string() : std::string();
}

bool process_maps(pid_t pid, const std::string& shm_name) {
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  std::string line;
  while (std::getline(maps, line))
    if (line.find("/dev/shm" + shm_name) != std::string::npos) return true;
  return false;
}

}  // namespace velt::engine_test
