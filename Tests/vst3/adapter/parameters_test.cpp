// The VST3 parameter table and the plug-in's text <-> value conversions, through the test effect whose
// parameters each test shapes with the probe.
#include <vector>

#include <gtest/gtest.h>

#include <pluginterfaces/vst/ivsteditcontroller.h>

#include "test_plugin.h"
#include "vst3/vst3_impl.h"

namespace {

using Steinberg::Vst::ParameterInfo;
using velt_test::ProbeParam;
using velt_test::TestPlugin;

ProbeParam param(std::uint32_t id, const char* title, std::int32_t flags, std::int32_t steps = 0, double min = 0.0,
                 double max = 1.0) {
  ProbeParam p;
  p.id = id;
  velt_test::copy_text(p.title, sizeof p.title, title);
  p.flags = flags;
  p.step_count = steps;
  p.plain_min = min;
  p.plain_max = max;
  return p;
}

void set_params(TestPlugin& plugin, std::initializer_list<ProbeParam> params) {
  velt_test::VstProbe& probe = plugin.probe();
  probe.param_count = 0;
  for (const ProbeParam& p : params) probe.params[probe.param_count++] = p;
}

constexpr std::int32_t kAuto = ParameterInfo::kCanAutomate;

TEST(Vst3Parameters, CountsHiddenAndNonAutomatableParametersAndKeepsIndexesOfSkippedOnes) {
  TestPlugin plugin("test_effect");
  set_params(plugin, {param(1, "One", kAuto), param(2, "Two", kAuto | ParameterInfo::kIsHidden),
                      param(3, "Three", kAuto), param(4, "Four", 0), param(5, "Five", kAuto)});
  auto adapter = plugin.load();
  mosk::ParameterQuery query;
  query.automatable_only = true;
  const mosk::ParameterTable table = adapter->parameters(query).value();

  EXPECT_EQ(table.total, 5u);
  EXPECT_EQ(table.hidden, 1u);
  EXPECT_EQ(table.automatable, 3u);
  ASSERT_EQ(table.params.size(), 3u);
  const std::pair<const char*, std::uint32_t> expected[] = {{"1", 0}, {"3", 1}, {"5", 3}};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(table.params[i].id, expected[i].first);
    EXPECT_EQ(table.params[i].index, expected[i].second);
  }
}

TEST(Vst3Parameters, FillsEachEntryFromTheController) {
  TestPlugin plugin("test_effect");
  ProbeParam gain = param(0, "Gain", kAuto | ParameterInfo::kIsReadOnly, 0, -24.0, 24.0);
  velt_test::copy_text(gain.units, sizeof gain.units, "dB");
  gain.default_normalized = 0.5;
  set_params(plugin, {gain});
  auto adapter = plugin.load();
  const mosk::ParamInfo info = adapter->parameters({}).value().params.at(0);

  EXPECT_EQ(info.name, "Gain");
  EXPECT_EQ(info.unit, "dB");
  EXPECT_EQ(info.default_normalized, "0.5");
  EXPECT_EQ(info.min_text, "-24");
  EXPECT_EQ(info.max_text, "24");
  EXPECT_FALSE(info.stepped);
  EXPECT_EQ(info.step, "");
  EXPECT_EQ(info.default_text, "0.00");
  EXPECT_TRUE(info.automatable);
  EXPECT_TRUE(info.read_only);
  EXPECT_TRUE(info.has_value);
  EXPECT_EQ(info.value_normalized, "0.5");
  EXPECT_EQ(info.value_text, "0.00");
  ASSERT_EQ(info.value_points.size(), 5u);
  EXPECT_EQ(info.value_points[0].normalized, "0.0");
  EXPECT_EQ(info.value_points[0].text, "-24.00");
  EXPECT_EQ(info.value_points[4].normalized, "1.0");
  EXPECT_EQ(info.value_points[4].text, "24.00");
}

TEST(Vst3Parameters, GivesStepTextsAndValuePointsOfSteppedParameters) {
  struct Case {
    const char* what;
    std::int32_t steps;
    double min;
    double max;
    const char* step;
    std::vector<std::string> points;
  };
  const Case cases[] = {
      {"two steps over 0..10", 2, 0.0, 10.0, "5", {"0.0", "0.5", "1.0"}},
      {"a reversed range", 2, 10.0, 0.0, "5", {"0.0", "0.5", "1.0"}},
      {"an empty range", 4, 3.0, 3.0, "1", {"0.0", "0.25", "0.5", "0.75", "1.0"}},
  };
  for (const Case& c : cases) {
    TestPlugin plugin("test_effect");
    set_params(plugin, {param(7, "Steps", kAuto, c.steps, c.min, c.max)});
    auto adapter = plugin.load();
    const mosk::ParamInfo info = adapter->parameters({}).value().params.at(0);
    EXPECT_TRUE(info.stepped) << c.what;
    EXPECT_EQ(info.step, c.step) << c.what;
    std::vector<std::string> points;
    for (const mosk::ValuePoint& p : info.value_points) points.push_back(p.normalized);
    EXPECT_EQ(points, c.points) << c.what;
  }
}

TEST(Vst3Parameters, ShowsThePlainValueWhenThePluginGivesAnEmptyDisplayText) {
  TestPlugin plugin("test_effect");
  ProbeParam freq = param(3, "Freq", kAuto, 0, 20.0, 20000.0);
  freq.empty_display_text = true;
  freq.default_normalized = 0.25;
  set_params(plugin, {freq});
  auto adapter = plugin.load();
  EXPECT_EQ(adapter->parameters({}).value().params.at(0).default_text, "5015");
  EXPECT_EQ(adapter->text_from_normalized("3", 1.0 / 3.0).value(), "6680");
  EXPECT_EQ(adapter->text_from_normalized("3", 1.0).value(), "20000");
}

TEST(Vst3Parameters, FailsTheWholeTableWhenAllValuePointsAreTooMany) {
  TestPlugin plugin("test_effect");
  set_params(plugin, {param(1, "Fine", kAuto, 5000, 0.0, 5000.0)});
  auto adapter = plugin.load();
  mosk::ParameterQuery query;
  query.value_points.mode = mosk::ValuePointRequest::ALL;
  const auto table = adapter->parameters(query);
  ASSERT_FALSE(table.has_value());
  EXPECT_EQ(table.error().code, mosk::ExitCode::USAGE_ERROR);
}

TEST(Vst3Parameters, AsksThePluginToReadTextOnlyWhenItConvertsCleanly) {
  struct Case {
    std::string text;
    bool asks_plugin;
  };
  const Case cases[] = {
      {std::string("1\xC0\x80"), false},      // overlong NUL
      {std::string("\xED\xA0\x80"), false},   // encoded surrogate
      {std::string("\xF4\x90\x80\x80"), false},  // above U+10FFFF
      {std::string("\xE2\x82"), false},       // truncated sequence
      {std::string(128, '1'), false},         // 128 code units
      {std::string(127, '1'), true},          // 127 code units
      {std::string("\xF0\x9F\x98\x80"), true},  // one code point, a surrogate pair
      {std::string(), true},
  };
  for (const Case& c : cases) {
    TestPlugin plugin("test_effect");
    auto adapter = plugin.load();
    const auto value = adapter->normalized_from_text("0", c.text);
    EXPECT_EQ(plugin.probe().get_param_value_by_string_calls, c.asks_plugin ? 1 : 0) << c.text.size();
    if (!c.asks_plugin) {
      ASSERT_FALSE(value.has_value());
      EXPECT_EQ(value.error().code, mosk::ExitCode::PLUGIN_STATE_FAILED);
      EXPECT_EQ(value.error().message, "The plug-in does not read \"" + c.text + "\" as a value.");
    }
  }
}

TEST(Vst3Parameters, ReadsTextThroughThePluginAndRefusesValuesOutsideTheRange) {
  TestPlugin plugin("test_effect");  // Gain: -24..24
  auto adapter = plugin.load();
  EXPECT_DOUBLE_EQ(adapter->normalized_from_text("0", "12").value(), 0.75);
  EXPECT_FALSE(adapter->normalized_from_text("0", "48").has_value()) << "the plug-in answers 1.5";
  EXPECT_FALSE(adapter->normalized_from_text("0", "loud").has_value()) << "the plug-in refuses";
  plugin.probe().value_from_string = 1.5;
  EXPECT_EQ(adapter->normalized_from_text("0", "1").error().message, "The plug-in does not read \"1\" as a value.");
}

TEST(Vst3Parameters, TextFromNormalizedUsesTheDisplayTextOfTheParsedId) {
  TestPlugin plugin("test_effect");
  auto adapter = plugin.load();
  EXPECT_EQ(adapter->text_from_normalized("0", 0.75).value(), "12.00");
  EXPECT_EQ(adapter->text_from_normalized("1", 1.0).value(), "2.00");
}

// A plug-in whose controller reports a value only once its processor has it: a value set while no
// block runs is listed as set, before and after the processor is handed it (by the offline commit of a
// state save, or by the first live block), and a value set twice is listed with the later one.
TEST(Vst3Parameters, ListsAValueSetBeforeTheProcessorHasIt) {
  struct Case {
    const char* how_handed;
    bool live;
  };
  const Case cases[] = {{"offline commit", false}, {"live block", true}};
  for (const Case& c : cases) {
    TestPlugin plugin("single_object");
    plugin.probe().values_follow_processing = true;
    auto adapter = plugin.load();
    if (c.live) {
      ASSERT_TRUE(adapter->live_prepare(48000, 64).ok);
    }
    ASSERT_FALSE(adapter->live_set_parameter("0", 0.25).has_value());
    ASSERT_FALSE(adapter->live_set_parameter("0", 0.75).has_value());
    EXPECT_EQ(adapter->parameters({}).value().params.at(0).value_normalized, "0.75") << c.how_handed;
    EXPECT_EQ(adapter->parameters({}).value().params.at(1).value_normalized, "0.0") << "an untouched parameter";
    EXPECT_EQ(plugin.probe().process_calls, 0);

    if (c.live) {
      std::vector<float> in(64, 0.0f), left(64), right(64);
      const float* inputs[2] = {in.data(), in.data()};
      float* outputs[2] = {left.data(), right.data()};
      ASSERT_TRUE(adapter->live_process(inputs, outputs, 64, nullptr, 0));
    } else {
      ASSERT_TRUE(adapter->capture_state().has_value());
    }
    EXPECT_EQ(plugin.probe().process_calls, 1) << c.how_handed;
    EXPECT_EQ(adapter->parameters({}).value().params.at(0).value_normalized, "0.75") << c.how_handed;
    EXPECT_TRUE(adapter->impl().pending_values.empty()) << "the plug-in's own report is listed again";
    if (c.live) adapter->live_stop();
  }
}

}  // namespace
