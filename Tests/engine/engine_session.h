// A real velt-engine process driven through the driver library, as the app drives it, with the
// helpers the engine tests share.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine_client.h"

namespace velt::engine_test {

using Json = nlohmann::json;
using velt::client::EngineProcess;
using velt::client::Millis;
using velt::client::SharedBlock;

// Starts the engine and reads its ready event; tests use `engine` and the helpers below.
class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override;

  // Sends `command` and returns every event the engine wrote in answer, in order. Commands run one
  // at a time, so a ping sent right after it works as a barrier: whatever precedes its pong is the
  // answer (an empty list means the command answered nothing).
  std::vector<Json> exchange(const Json& command);
  // The same for raw bytes written exactly as given.
  std::vector<Json> exchangeRaw(std::string_view bytes);
  // Events up to the next barrier pong.
  std::vector<Json> drainToBarrier();

  // Creates a block and prepares the engine on it; fails the test when the answer is not one
  // prepared event with no failures.
  SharedBlock prepareBlock(std::uint32_t rate = 48000, std::uint32_t max_block = 256, std::uint32_t period_frames = 0);

  // Adds a slot and expects slot-added (and, when prepared, the latency event) in answer.
  void addSlot(std::int32_t id, const std::string& path, std::uint32_t route = 0);
  // Sets the stereo gain test plug-in's linear gain (0 to 2).
  void setGain(std::int32_t id, double gain);
  // Events up to the next barrier after giving the 30 Hz tick time to run a few times.
  std::vector<Json> eventsAfterTicks();

  std::optional<EngineProcess> engine;
  Json ready;

 private:
  int barrier_ = 0;
};

// The events of `events` whose name is `name`.
std::vector<Json> named(const std::vector<Json>& events, std::string_view name);

// Fills both channels of one source with value(channel, frame).
template <typename F>
void fill_source(SharedBlock& block, std::uint32_t source, std::uint32_t frames, F value) {
  for (std::uint32_t c = 0; c < 2; ++c)
    for (std::uint32_t f = 0; f < frames; ++f) block.input(source, c)[f] = value(c, f);
}

// Writes `value` into the output area, so a test can see which frames the engine wrote.
void poison_output(SharedBlock& block, float value);

// Path of a test plug-in built in the tree; fails the test when it was not built.
std::string test_plugin(std::string_view file_name);
// Path of a real plug-in (CLAP, or VST3 by its .vst3 name) from the unpacked packages, or "" when missing.
std::string real_plugin(std::string_view file_name);

// Whether the process maps the shared-memory object `name`.
bool process_maps(pid_t pid, const std::string& shm_name);

}  // namespace velt::engine_test
