// Audio Units in a real velt-engine process, driven through its commands as the app drives it: slots,
// parameters by text, state and presets, prepare, periods and latency events.
#include <cmath>

#include "engine_session.h"

namespace velt::engine_test {
namespace {

using AuInEngine = EngineTest;

const std::string kComponents = std::string(VELT_TEST_AU_HOME) + "/Library/Audio/Plug-Ins/Components/";
const std::string kGainDelay = kComponents + "GainDelay.component";

Json latency(std::int32_t id, double seconds) { return {{"event", "latency"}, {"slot", id}, {"seconds", seconds}}; }

Json param(const std::vector<Json>& answer, const std::string& id) {
  for (const Json& p : answer.at(0).at("parameters"))
    if (p.value("id", "") == id) return p;
  return {};
}

TEST_F(AuInEngine, ParametersAreListedAndSetByTextAndNameThroughTheCommands) {
  addSlot(1, kGainDelay);
  auto listed = exchange({{"cmd", "list-params"}, {"id", 1}, {"req", 3}});
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].value("event", ""), "params") << listed[0];
  EXPECT_EQ(listed[0].at("parameters").size(), 7u);  // the commands skip the read-only and non-real-time ones
  EXPECT_EQ(param(listed, "5").value("name", ""), "Mix (wet)");

  auto set = exchange({{"cmd", "set-param"}, {"id", 1}, {"param", "0"}, {"text", "-6 dB"}});
  ASSERT_EQ(set.size(), 1u);
  EXPECT_EQ(set[0].value("event", ""), "param-set") << set[0];
  EXPECT_EQ(set[0].value("value", ""), "-6 dB");
  set = exchange({{"cmd", "set-param"}, {"id", 1}, {"param", "Mode"}, {"text", "Mid"}});
  EXPECT_EQ(set.at(0).value("value", ""), "Mid") << set[0];
  set = exchange({{"cmd", "set-param"}, {"id", 1}, {"param", "0"}, {"text", "6 Hz"}});
  EXPECT_EQ(set.at(0).value("event", ""), "param-error");
  EXPECT_TRUE(set.at(0).value("message", "").starts_with("The plug-in does not read \"6 Hz\" as a value.")) << set[0];
}

TEST_F(AuInEngine, StateTravelsAsTheClassInfoChunkIntoANewSlotAndBack) {
  addSlot(1, kGainDelay);
  exchange({{"cmd", "set-param"}, {"id", 1}, {"param", "Gain"}, {"text", "-12"}});
  auto saved = exchange({{"cmd", "get-state"}, {"id", 1}});
  ASSERT_EQ(saved.size(), 1u);
  ASSERT_EQ(saved[0].value("event", ""), "state") << saved[0];
  ASSERT_EQ(saved[0].at("chunks").size(), 1u);
  EXPECT_EQ(saved[0]["chunks"][0].value("id", ""), "au-class-info");

  auto added = exchange({{"cmd", "add-slot"}, {"id", 2}, {"path", kGainDelay}, {"route", 0}, {"state", saved[0]["chunks"]}});
  ASSERT_FALSE(named(added, "slot-added").empty()) << Json(added);
  EXPECT_EQ(param(exchange({{"cmd", "list-params"}, {"id", 2}}), "0").value("value", ""), "-12 dB");

  exchange({{"cmd", "set-param"}, {"id", 1}, {"param", "Gain"}, {"text", "0"}});
  auto restored = exchange({{"cmd", "restore-state"}, {"id", 1}, {"state", saved[0]["chunks"]}});
  ASSERT_EQ(restored.size(), 1u);
  EXPECT_EQ(restored[0], (Json{{"event", "state-restored"}, {"slot", 1}}));
  auto refused = exchange({{"cmd", "restore-state"}, {"id", 1}, {"state", {{{"id", "au-class-info"}, {"b64", "AAAA"}}}}});
  EXPECT_EQ(refused.at(0).value("message", ""), "Audio Unit state chunk is not a property list.");
}

TEST_F(AuInEngine, FactoryPresetsAreListedAndLoaded) {
  addSlot(1, kGainDelay);
  auto listed = exchange({{"cmd", "list-presets"}, {"id", 1}});
  ASSERT_EQ(listed.size(), 1u);
  const Json presets = listed[0].at("presets");
  ASSERT_GE(presets.size(), 3u);
  EXPECT_EQ(presets[2], (Json{{"id", "factory:-3"}, {"name", "Deep"}, {"folder", ""}}));
  auto loaded = exchange({{"cmd", "load-preset"}, {"id", 1}, {"preset", "factory:1"}});
  EXPECT_EQ(loaded.at(0), (Json{{"event", "preset-loaded"}, {"slot", 1}, {"preset", "factory:1"}}));
  auto refused = exchange({{"cmd", "load-preset"}, {"id", 1}, {"preset", "factory:9"}});
  EXPECT_EQ(refused.at(0).value("message", ""), "Audio Unit rejected the preset (OSStatus -10851).");
}

TEST_F(AuInEngine, AnEffectProcessesThePeriodsAndItsLatencyChangesAreReported) {
  SharedBlock block = prepareBlock(48000, 256);
  auto answer = exchange({{"cmd", "add-slot"}, {"id", 1}, {"path", kGainDelay}, {"route", 0}});
  ASSERT_EQ(answer.size(), 2u) << Json(answer);
  EXPECT_EQ(answer[1], latency(1, 0.0));
  exchange({{"cmd", "set-param"}, {"id", 1}, {"param", "Gain"}, {"text", "-6 dB"}});
  fill_source(block, 0, 64, [](auto c, auto) { return c == 0 ? 0.5f : -0.5f; });
  ASSERT_TRUE(block.run_period(64));
  EXPECT_EQ(block.status(), 0u);
  const float g = std::pow(10.0f, -6.0f / 20.0f);
  EXPECT_FLOAT_EQ(block.output(0)[63], 0.5f * g);
  EXPECT_FLOAT_EQ(block.output(1)[0], -0.5f * g);

  // The tick may report the change before the exchange's barrier or after it.
  const auto in_answer = named(exchange({{"cmd", "set-param"}, {"id", 1}, {"param", "Delay"}, {"text", "480"}}), "latency");
  auto changed = in_answer.empty() ? engine->wait_event("latency") : std::optional<Json>(in_answer.front());
  ASSERT_TRUE(changed.has_value());
  EXPECT_EQ(*changed, latency(1, 0.01));
  EXPECT_EQ(named(eventsAfterTicks(), "latency"), std::vector<Json>{}) << "reported once";

  auto broken = exchange({{"cmd", "add-slot"}, {"id", 2}, {"path", kComponents + "NoList.component"}, {"route", 0}});
  ASSERT_EQ(broken.size(), 1u);
  EXPECT_EQ(broken[0].value("message", ""), "Bundle Info.plist has no AudioComponents array.");
}

TEST_F(AuInEngine, AnInstrumentWithoutInputIsRefusedByAPreparedEngine) {
  SharedBlock block = prepareBlock(48000, 256);
  auto answer = exchange({{"cmd", "add-slot"}, {"id", 1}, {"path", kComponents + "Synth.component"}, {"route", 0}});
  ASSERT_EQ(answer.size(), 1u);
  EXPECT_EQ(answer[0].value("message", ""), "plugin is not 2-in/2-out (got 0/2)");
}

// A side-chain effect is 2-in/2-out to the engine whether it drops its second bus or keeps it, and its
// output is the main input: the side chain gets silence (the component adds it to its output).
TEST_F(AuInEngine, ASideChainEffectTakesTheMainInputAndSilenceOnItsSecondBus) {
  SharedBlock block = prepareBlock(48000, 256);
  fill_source(block, 0, 128, [](auto c, auto f) { return c == 0 ? 0.01f * static_cast<float>(f % 50) : -0.25f; });
  std::int32_t id = 0;
  for (const char* uid : {"aufx:ScDr:Velt", "aufx:ScKp:Velt", "aufx:ScDf:Velt"}) {
    SCOPED_TRACE(uid);
    ++id;
    auto added = exchange({{"cmd", "add-slot"}, {"id", id}, {"path", kComponents + "SideChain.component"},
                           {"uid", uid}, {"route", 0}});
    ASSERT_FALSE(named(added, "slot-added").empty()) << Json(added);
    for (int period = 0; period < 2; ++period) {
      ASSERT_TRUE(block.run_period(128));
      for (std::uint32_t f = 0; f < 128; ++f) {
        ASSERT_EQ(block.output(0)[f], 0.01f * static_cast<float>(f % 50)) << f;
        ASSERT_EQ(block.output(1)[f], -0.25f) << f;
      }
    }
    exchange({{"cmd", "remove-slot"}, {"id", id}});
  }
}

}  // namespace
}  // namespace velt::engine_test
