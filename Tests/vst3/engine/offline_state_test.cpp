// A real velt-engine process with zam's VST3 compressor: parameters set while nothing is prepared are
// in the state "get-state" returns, so a fresh engine restored from it shows the values and sounds
// different from the defaults.
#include <cmath>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine_client.h"

namespace {

using velt::client::EngineProcess;
using velt::client::Json;
using velt::client::Millis;
using velt::client::SharedBlock;

const std::string kComp = std::string(VELT_TRIXIE_ROOT) + "/usr/lib/vst3/ZamCompX2.vst3";

constexpr std::uint32_t kRate = 48000;
constexpr std::uint32_t kFrames = 256;
constexpr int kPeriods = 40;

EngineProcess started_engine() {
  auto started = EngineProcess::start(velt::client::default_engine_path());
  EXPECT_TRUE(started.has_value()) << (started ? "" : started.error());
  EXPECT_TRUE(started->wait_event("ready").has_value());
  return std::move(*started);
}

bool added(EngineProcess& engine) {
  engine.send({{"cmd", "add-slot"}, {"id", 1}, {"path", kComp}, {"uid", ""}, {"route", 0}});
  return engine.wait_event("slot-added", Millis(10000)).has_value();
}

// The displayed value of the parameter named `name`.
std::string shown_value(EngineProcess& engine, const std::string& name) {
  engine.send({{"cmd", "list-params"}, {"id", 1}, {"req", 1}});
  const auto params = engine.wait_event("params", Millis(10000));
  if (!params) return "(no params event)";
  for (const auto& p : params->value("parameters", Json::array()))
    if (p.value("name", "") == name) return p.value("value", "");
  return "(no " + name + ")";
}

// The left channel of a loud sine through the chain.
std::vector<float> rendered(SharedBlock& block) {
  std::vector<float> left;
  std::uint64_t t = 0;
  for (int period = 0; period < kPeriods; ++period) {
    for (std::uint32_t f = 0; f < kFrames; ++f, ++t) {
      const auto x = static_cast<float>(0.8 * std::sin(2 * std::numbers::pi * 440.0 * static_cast<double>(t) / kRate));
      block.input(0, 0)[f] = x;
      block.input(0, 1)[f] = x;
    }
    if (!block.run_period(kFrames)) return {};
    left.insert(left.end(), block.output(0), block.output(0) + kFrames);
  }
  return left;
}

TEST(Vst3OfflineState, AnEditMadeWhileUnpreparedIsInTheSavedState) {
  ASSERT_TRUE(std::filesystem::exists(kComp));
  EngineProcess editing = started_engine();
  ASSERT_TRUE(added(editing));
  editing.send({{"cmd", "set-param"}, {"id", 1}, {"req", 2}, {"param", "Threshold"}, {"text", "-30"}});
  ASSERT_TRUE(editing.wait_event("param-set", Millis(10000)));
  editing.send({{"cmd", "get-state"}, {"id", 1}});
  const auto state = editing.wait_event("state", Millis(10000));
  ASSERT_TRUE(state);
  editing.close_channel();
  EXPECT_EQ(editing.wait_exit(Millis(10000)), 0);

  EngineProcess restored = started_engine();
  auto block = SharedBlock::create();
  ASSERT_TRUE(block) << block.error();
  restored.send({{"cmd", "prepare"}, {"shm", block->name()}, {"rate", kRate}, {"maxBlock", kFrames},
                 {"periodFrames", kFrames}});
  ASSERT_TRUE(restored.wait_event("prepared"));
  ASSERT_TRUE(added(restored));
  const std::vector<float> by_default = rendered(*block);
  EXPECT_EQ(shown_value(restored, "Threshold").find("-30"), std::string::npos);

  restored.send({{"cmd", "restore-state"}, {"id", 1}, {"state", (*state)["chunks"]}});
  ASSERT_TRUE(restored.wait_event("state-restored", Millis(10000)));
  EXPECT_NE(shown_value(restored, "Threshold").find("-30"), std::string::npos);
  const std::vector<float> by_state = rendered(*block);
  ASSERT_EQ(by_state.size(), by_default.size());
  ASSERT_FALSE(by_state.empty());
  EXPECT_NE(by_state, by_default);

  restored.close_channel();
  EXPECT_EQ(restored.wait_exit(Millis(10000)), 0);
}

}  // namespace
