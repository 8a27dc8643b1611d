// Parameters: the table built from "clap.params" and the conversions between normalized values and
// the plug-in's display text.
#include <gtest/gtest.h>

#include "adapter_support/param_helpers.h"
#include "clap_test_support.h"

namespace {

using clap_test::loaded;
using clap_test::StereoBlock;
using clap_test::test_plugin;
using mosk::ParameterQuery;

class ClapParams : public testing::Test {
 protected:
  void SetUp() override {
    zoo_ = loaded(test_plugin("params_zoo.clap"));
    ASSERT_TRUE(zoo_);
  }

  mosk::ParameterTable table(const ParameterQuery& query = {}) {
    auto result = zoo_->parameters(query);
    EXPECT_TRUE(result.has_value());
    return result.value_or(mosk::ParameterTable{});
  }

  const mosk::ParamInfo* find(const mosk::ParameterTable& t, const std::string& name) {
    for (const auto& p : t.params) {
      if (p.name == name) return &p;
    }
    ADD_FAILURE() << "no parameter " << name;
    return nullptr;
  }

  std::unique_ptr<mosk::ClapAdapter> zoo_;
};

TEST_F(ClapParams, HiddenParametersAreCountedButTakeNoOrdinal) {
  const mosk::ParameterTable t = table();
  EXPECT_EQ(t.total, 10u);  // one index of eleven is refused by the plug-in
  EXPECT_EQ(t.hidden, 1u);
  EXPECT_EQ(t.automatable, 8u);
  const std::vector<std::string> names = {"Read Only", "Manual", "Three Way", "Twenty Five", "Frequency",
                                          "Fixed", "Steps", "Blank", "Plain"};
  ASSERT_EQ(t.params.size(), names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(t.params[i].name, names[i]);
    EXPECT_EQ(t.params[i].index, i);
  }
}

TEST_F(ClapParams, FiltersKeepTheOrdinalsOfTheWholeList) {
  ParameterQuery automatable;
  automatable.automatable_only = true;
  const mosk::ParameterTable a = table(automatable);
  EXPECT_EQ(a.params.size(), 8u);
  EXPECT_EQ(a.total, 10u);
  ASSERT_TRUE(find(a, "Three Way"));
  EXPECT_EQ(find(a, "Three Way")->index, 2u);  // Manual, dropped, still took 1

  ParameterQuery matching;
  matching.match = {"Freq*", "12"};
  const mosk::ParameterTable m = table(matching);
  ASSERT_EQ(m.params.size(), 2u);
  EXPECT_EQ(m.params[0].name, "Frequency");
  EXPECT_EQ(m.params[0].index, 4u);
  EXPECT_EQ(m.params[1].name, "Plain");
  EXPECT_EQ(m.params[1].id, "12");
}

TEST_F(ClapParams, EntriesCarryRangeFlagsAndThePluginsTexts) {
  const mosk::ParameterTable t = table();
  const mosk::ParamInfo* frequency = find(t, "Frequency");
  ASSERT_TRUE(frequency);
  EXPECT_EQ(frequency->id, "6");
  EXPECT_EQ(frequency->default_normalized, mosk::fmt_norm(420.0 / 19980.0));
  EXPECT_EQ(frequency->unit, "");
  EXPECT_EQ(frequency->min_text, "20");
  EXPECT_EQ(frequency->max_text, "20000");
  EXPECT_FALSE(frequency->stepped);
  EXPECT_EQ(frequency->step, "");
  EXPECT_EQ(frequency->default_text, "440.0 Hz");
  EXPECT_TRUE(frequency->automatable);
  EXPECT_FALSE(frequency->read_only);
  EXPECT_TRUE(frequency->has_value);
  EXPECT_EQ(frequency->value_text, "440.0 Hz");
  ASSERT_FALSE(frequency->value_points.empty());
  EXPECT_EQ(frequency->value_points.front().text, "20.0 Hz");
  EXPECT_EQ(frequency->value_points.back().text, "20000.0 Hz");

  EXPECT_TRUE(find(t, "Read Only")->read_only);
  EXPECT_FALSE(find(t, "Manual")->automatable);
  EXPECT_EQ(find(t, "Fixed")->default_normalized, "0.0");  // min equals max
  EXPECT_EQ(find(t, "Plain")->default_text, "0");          // the plug-in refuses: "%.6g"
  EXPECT_EQ(find(t, "Blank")->default_text, "");           // an empty text is kept here
}

TEST_F(ClapParams, SteppedParametersGetOnePointPerStep) {
  const mosk::ParameterTable t = table();
  const mosk::ParamInfo* steps = find(t, "Steps");
  ASSERT_TRUE(steps);
  EXPECT_TRUE(steps->stepped);
  EXPECT_EQ(steps->step, "1");
  ASSERT_EQ(steps->value_points.size(), 4u);
  const char* normalized[] = {"0.0", "0.333333", "0.666667", "1.0"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(steps->value_points[i].normalized, normalized[i]);
    EXPECT_EQ(steps->value_points[i].text, std::to_string(i));
  }

  const mosk::ParamInfo* three = find(t, "Three Way");
  ASSERT_TRUE(three);
  ASSERT_EQ(three->value_points.size(), 3u);
  EXPECT_EQ(three->value_points[0].text, "Low");
  EXPECT_EQ(three->value_points[1].text, "Mid");
  EXPECT_EQ(three->value_points[2].text, "High");
  EXPECT_EQ(three->default_text, "Mid");

  const mosk::ParamInfo* many = find(t, "Twenty Five");
  ASSERT_TRUE(many);
  const auto grid = mosk::value_point_grid(true, 25, mosk::ValuePointRequest{});
  ASSERT_TRUE(grid.has_value());
  EXPECT_EQ(many->value_points.size(), grid->size());

  ParameterQuery all;
  all.value_points.mode = mosk::ValuePointRequest::ALL;
  const mosk::ParameterTable all_points = table(all);
  const mosk::ParamInfo* every = find(all_points, "Twenty Five");
  ASSERT_TRUE(every);
  ASSERT_EQ(every->value_points.size(), 25u);
  EXPECT_EQ(every->value_points[12].text, "12");
}

TEST_F(ClapParams, TextIsReadByThePluginOrAsABareNumberInsideTheRange) {
  struct Case {
    const char* id;
    const char* text;
    double normalized;  // negative: refused
  };
  for (const Case& c : {Case{"6", "440", 420.0 / 19980.0}, Case{"6", "440 Hz", 420.0 / 19980.0},
                        Case{"6", "30000 Hz", -1}, Case{"4", "High", 1.0}, Case{"4", "Loud", -1},
                        Case{"12", "0.5", 0.75}, Case{"12abc", "-1", 0.0}, Case{"12", "0.5 dB", -1},
                        Case{"12", "2", -1}, Case{"12", "nan", -1}, Case{"7", "5", 0.0}, Case{"7", "6", -1}}) {
    auto result = zoo_->normalized_from_text(c.id, c.text);
    if (c.normalized < 0) {
      ASSERT_FALSE(result.has_value()) << c.id << " " << c.text;
      EXPECT_EQ(result.error().message, std::string("The plug-in does not read \"") + c.text + "\" as a value.");
      EXPECT_EQ(result.error().code, mosk::ExitCode::PLUGIN_STATE_FAILED);
    } else {
      ASSERT_TRUE(result.has_value()) << c.id << " " << c.text << ": " << result.error().message;
      EXPECT_DOUBLE_EQ(*result, c.normalized) << c.id << " " << c.text;
    }
  }
}

TEST_F(ClapParams, NormalizedValuesAreShownWithThePluginsTextOrANumber) {
  EXPECT_EQ(zoo_->text_from_normalized("6", 0.5).value_or("?"), "10010.0 Hz");
  EXPECT_EQ(zoo_->text_from_normalized("4", 1.0).value_or("?"), "High");
  EXPECT_EQ(zoo_->text_from_normalized("12", 0.75).value_or("?"), "0.5");
  EXPECT_EQ(zoo_->text_from_normalized("10", 0.75).value_or("?"), "0.5");  // empty plug-in text falls back
}

TEST_F(ClapParams, UnknownIdsAndMissingParametersAreReported) {
  EXPECT_EQ(zoo_->normalized_from_text("99", "1").error().message, "Unknown parameter.");
  EXPECT_EQ(zoo_->text_from_normalized("1x", 0.5).value_or("?"), "0.5");  // hidden, but it exists
  EXPECT_EQ(zoo_->text_from_normalized("8", 0.5).error().message, "Unknown parameter.");

  auto trio = loaded(test_plugin("trio.clap"), "velt.test.trio.first");
  ASSERT_TRUE(trio);
  auto empty = trio->parameters({});
  ASSERT_TRUE(empty.has_value());
  EXPECT_EQ(empty->total, 0u);
  EXPECT_TRUE(empty->params.empty());
  EXPECT_EQ(trio->normalized_from_text("0", "1").error().message, "Unknown parameter.");

  mosk::ClapAdapter nothing;
  EXPECT_TRUE(nothing.parameters({}).has_value());
  EXPECT_EQ(nothing.text_from_normalized("0", 0.0).error().message, "Unknown parameter.");
}

TEST_F(ClapParams, ValuesChangedWhileProcessingAreListed) {
  ASSERT_TRUE(zoo_->live_prepare(48000, 64).ok);
  ASSERT_FALSE(zoo_->live_set_parameter("6", 1.0).has_value());
  ASSERT_FALSE(zoo_->live_set_parameter("4", 0.0).has_value());
  StereoBlock block(64);
  ASSERT_TRUE(block.process(*zoo_, 64));
  const mosk::ParameterTable t = table();
  EXPECT_EQ(find(t, "Frequency")->value_text, "20000.0 Hz");
  EXPECT_EQ(find(t, "Frequency")->value_normalized, "1.0");
  EXPECT_EQ(find(t, "Three Way")->value_text, "Low");
  zoo_->live_stop();
}

}  // namespace
