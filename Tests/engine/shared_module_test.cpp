// Two slots of one real plug-in share its module: the module is entered once, removing one slot while
// periods run through the other leaves the module entered, and it is left when the last slot goes.
// The zam plug-in (ZamCompX2, as CLAP and as VST3) sits behind a guard of its entry's contract that
// ends the engine on a second entry or on any use after the exit. One module file serving both formats
// is entered and left by each format on its own.
#include <cmath>
#include <numbers>

#include "engine_session.h"

namespace velt::engine_test {
namespace {

struct SharedCase {
  const char* format;
  const char* bundle;
};

void PrintTo(const SharedCase& c, std::ostream* os) { *os << c.bundle; }

class SharedModule : public EngineTest, public testing::WithParamInterface<SharedCase> {};

constexpr std::uint32_t kFrames = 256;

// One period of a 440 Hz sine on source 0, starting at frame `t`; false when the period failed or
// the output is not finite, and `energy` adds up the left output's squares.
bool sine_period(SharedBlock& block, std::uint64_t& t, double& energy) {
  fill_source(block, 0, kFrames, [&](auto, std::uint32_t f) {
    return 0.5f * static_cast<float>(std::sin(2 * std::numbers::pi * 440.0 * static_cast<double>(t + f) / 48000.0));
  });
  t += kFrames;
  if (!block.run_period(kFrames)) return false;
  for (std::uint32_t f = 0; f < kFrames; ++f) {
    const float left = block.output(0)[f];
    if (!std::isfinite(left) || !std::isfinite(block.output(1)[f])) return false;
    energy += static_cast<double>(left) * left;
  }
  return true;
}

TEST_P(SharedModule, RemovingOneOfTwoSlotsWhilePeriodsRunLeavesTheOtherProcessing) {
  const std::string bundle = test_plugin(GetParam().bundle);
  SharedBlock block = prepareBlock(48000, kFrames, kFrames);
  addSlot(1, bundle);
  addSlot(2, bundle);

  std::uint64_t t = 0;
  double both = 0;
  for (int period = 0; period < 20; ++period) ASSERT_TRUE(sine_period(block, t, both)) << "period " << period;

  // The removal runs on the engine's main thread while the periods keep coming.
  ASSERT_TRUE(engine->send({{"cmd", "remove-slot"}, {"id", 1}}));
  double during = 0;
  for (int period = 0; period < 40; ++period) ASSERT_TRUE(sine_period(block, t, during)) << "period " << period;
  ASSERT_TRUE(engine->wait_event("slot-removed").has_value());

  double after = 0;
  for (int period = 0; period < 40; ++period) ASSERT_TRUE(sine_period(block, t, after)) << "period " << period;
  EXPECT_GT(after, 1.0) << "the remaining slot passes the signal on";

  // A slot added back after one went shares the module again; then both go, and the module is left.
  addSlot(3, bundle);
  for (int period = 0; period < 10; ++period) ASSERT_TRUE(sine_period(block, t, after)) << "period " << period;
  EXPECT_EQ(named(exchange({{"cmd", "remove-slot"}, {"id", 2}}), "slot-removed").size(), 1u);
  EXPECT_EQ(named(exchange({{"cmd", "remove-slot"}, {"id", 3}}), "slot-removed").size(), 1u);
  // Entered again by a new slot after it was left.
  addSlot(4, bundle);
  for (int period = 0; period < 10; ++period) ASSERT_TRUE(sine_period(block, t, after)) << "period " << period;

  engine->close_channel();
  EXPECT_EQ(engine->wait_exit(), 0);
}

INSTANTIATE_TEST_SUITE_P(ZamCompX2, SharedModule,
                         testing::Values(SharedCase{"clap", "GuardedCompX2.clap"},
                                         SharedCase{"vst3", "GuardedCompX2.vst3"}),
                         [](const auto& info) { return std::string(info.param.format); });

// The dual-format test plug-in ends the engine when a format uses the module without its own entry
// (CLAP: clap_entry.init; VST3: ModuleEntry) or when the module goes without each entry left again.
struct FormatOrder {
  const char* name;
  const char* first;
  const char* second;
};

void PrintTo(const FormatOrder& order, std::ostream* os) { *os << order.first << " then " << order.second; }

class OneFileTwoFormats : public EngineTest, public testing::WithParamInterface<FormatOrder> {};

TEST_P(OneFileTwoFormats, EachFormatEntersAndLeavesTheModuleItself) {
  const std::string first = test_plugin(GetParam().first);
  const std::string second = test_plugin(GetParam().second);
  SharedBlock block = prepareBlock(48000, kFrames, kFrames);
  addSlot(1, first);
  addSlot(2, second);
  std::uint64_t t = 0;
  double energy = 0;
  for (int period = 0; period < 10; ++period) ASSERT_TRUE(sine_period(block, t, energy)) << "period " << period;
  EXPECT_GT(energy, 1.0) << "both pass the signal on";

  // The first format leaves while the second still uses the module, then enters it again.
  EXPECT_EQ(named(exchange({{"cmd", "remove-slot"}, {"id", 1}}), "slot-removed").size(), 1u);
  for (int period = 0; period < 10; ++period) ASSERT_TRUE(sine_period(block, t, energy)) << "period " << period;
  addSlot(3, first);
  for (int period = 0; period < 10; ++period) ASSERT_TRUE(sine_period(block, t, energy)) << "period " << period;
  EXPECT_EQ(named(exchange({{"cmd", "remove-slot"}, {"id", 2}}), "slot-removed").size(), 1u);
  EXPECT_EQ(named(exchange({{"cmd", "remove-slot"}, {"id", 3}}), "slot-removed").size(), 1u);

  engine->close_channel();
  EXPECT_EQ(engine->wait_exit(), 0);
}

INSTANTIATE_TEST_SUITE_P(DualFormat, OneFileTwoFormats,
                         testing::Values(FormatOrder{"vst3_first", "dual_format.vst3", "dual_format.clap"},
                                         FormatOrder{"clap_first", "dual_format.clap", "dual_format.vst3"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velt::engine_test
