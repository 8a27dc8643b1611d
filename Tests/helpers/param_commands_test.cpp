#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "fake_adapter.h"
#include "host/param_commands.h"

namespace {

using namespace velt_test;
using nlohmann::json;

constexpr std::int32_t kSlot = 4;

class ParamCommands : public ::testing::Test {
 protected:
  json list(const json& command) { return run_list_params(command, kSlot, &plugin); }
  json set(const json& command) { return run_set_param(command, kSlot, &plugin); }

  static std::vector<std::string> ids_of(const json& event) {
    std::vector<std::string> ids;
    for (const auto& p : event.at("parameters")) ids.push_back(p.at("id"));
    return ids;
  }

  FakeAdapter plugin;
};

// ---- list-params ----

TEST_F(ParamCommands, ListingAsksForEveryParameterWithFiveDefaultValuePoints) {
  list({{"cmd", "list-params"}});
  EXPECT_FALSE(plugin.last_query.automatable_only);
  EXPECT_TRUE(plugin.last_query.match.empty());
  EXPECT_EQ(plugin.last_query.value_points.mode, ValuePointRequest::DEFAULT);
  EXPECT_EQ(plugin.last_query.value_points.count, 5u);
}

TEST_F(ParamCommands, ListingShowsTheFirstHundredSettableParametersAndCountsTheRestAsMore) {
  std::vector<ParamInfo> params;
  for (int i = 0; i < 130; ++i) {
    params.push_back(make_param(std::to_string(i), "P" + std::to_string(i)));
    // Parameters that cannot be automated or written are invisible: they take no place in the hundred.
    auto hidden = make_param("x" + std::to_string(i), "Fixed");
    if (i % 2 == 0) hidden.automatable = false;
    else hidden.read_only = true;
    params.push_back(hidden);
  }
  plugin.set_params(params);

  const json event = list({{"cmd", "list-params"}, {"id", kSlot}, {"req", 9}});
  EXPECT_EQ(event.at("event"), "params");
  EXPECT_EQ(event.at("slot"), kSlot);
  EXPECT_EQ(event.at("req"), 9);
  const auto ids = ids_of(event);
  ASSERT_EQ(ids.size(), 100u);
  EXPECT_EQ(ids.front(), "0");
  EXPECT_EQ(ids.back(), "99");
  EXPECT_EQ(event.at("more"), 30);
}

TEST_F(ParamCommands, ListingOfExactlyAHundredHasNoMore) {
  std::vector<ParamInfo> params;
  for (int i = 0; i < 100; ++i) params.push_back(make_param(std::to_string(i), "P"));
  plugin.set_params(params);
  const json event = list({{"cmd", "list-params"}});
  EXPECT_EQ(event.at("parameters").size(), 100u);
  EXPECT_FALSE(event.contains("more"));
}

TEST_F(ParamCommands, SearchMatchesNamesInAnyCaseButNotIds) {
  plugin.set_params({make_param("1", "Output Gain"), make_param("2", "Mix"), make_param("3", "gain trim"),
                     make_param("gain", "Drive")});
  EXPECT_EQ(ids_of(list({{"search", "GAIN"}})), (std::vector<std::string>{"1", "3"}));
  EXPECT_EQ(ids_of(list({{"search", ""}})).size(), 4u);
  // A search that is not a string reads as no search.
  EXPECT_EQ(ids_of(list({{"search", 5}})).size(), 4u);
}

TEST_F(ParamCommands, SearchCutsAndCountsOnlyTheMatches) {
  std::vector<ParamInfo> params;
  for (int i = 0; i < 105; ++i) params.push_back(make_param(std::to_string(i), "Band " + std::to_string(i)));
  for (int i = 0; i < 50; ++i) params.push_back(make_param("o" + std::to_string(i), "Other"));
  plugin.set_params(params);
  const json event = list({{"search", "band"}});
  EXPECT_EQ(event.at("parameters").size(), 100u);
  EXPECT_EQ(event.at("more"), 5);
}

TEST_F(ParamCommands, ListedParameterCarriesValueNormalizedAndUnitOnlyWhenKnown) {
  auto with_value = make_param("1", "Gain");
  with_value.has_value = true;
  with_value.value_text = "-6.0 dB";
  with_value.value_normalized = "0.123456";
  with_value.unit = "dB";
  auto without_value = make_param("2", "Mode");
  without_value.value_text = "stale";  // not meaningful without has_value
  plugin.set_params({with_value, without_value});

  const json parameters = list({}).at("parameters");
  EXPECT_EQ(parameters[0], json::parse(R"({"id":"1","name":"Gain","value":"-6.0 dB","normalized":0.1235,"unit":"dB"})"));
  EXPECT_EQ(parameters[1], json::parse(R"({"id":"2","name":"Mode"})"));
}

TEST_F(ParamCommands, ListedNormalizedValueIsRoundedToFourPlaces) {
  const std::vector<std::pair<std::string, double>> cases{
      {"0.33333", 0.3333}, {"0.66667", 0.6667}, {"1.0", 1.0}, {"1e-07", 0.0}, {"0.99999", 1.0}, {"junk", 0.0}};
  for (const auto& [text, rounded] : cases) {
    auto p = make_param("1", "Gain");
    p.has_value = true;
    p.value_normalized = text;
    plugin.set_params({p});
    EXPECT_DOUBLE_EQ(list({}).at("parameters")[0].at("normalized").get<double>(), rounded) << text;
  }
}

TEST_F(ParamCommands, ChoicesAppearOnlyForSteppedParametersWithTwoToTwentyFourPoints) {
  struct Case {
    bool stepped;
    std::size_t points;
    bool choices;
  };
  const std::vector<Case> cases{{true, 1, false}, {true, 2, true},  {true, 3, true},
                                {true, 24, true}, {true, 25, false}, {false, 5, false}};
  for (const auto& c : cases) {
    auto p = make_param("1", "Mode");
    p.stepped = c.stepped;
    for (std::size_t i = 0; i < c.points; ++i) p.value_points.push_back({fmt_norm(0.0), "step " + std::to_string(i)});
    plugin.set_params({p});
    const json listed = list({}).at("parameters")[0];
    ASSERT_EQ(listed.contains("choices"), c.choices) << "stepped " << c.stepped << ", " << c.points << " points";
    if (c.choices) {
      EXPECT_EQ(listed.at("choices").size(), c.points);
      EXPECT_EQ(listed.at("choices").front(), "step 0");
      EXPECT_EQ(listed.at("choices").back(), "step " + std::to_string(c.points - 1));
    }
  }
}

TEST_F(ParamCommands, TextsThatAreNotValidUtf8AreListedAsEmptyStrings) {
  auto p = make_param("1", "Bad \xFF name");
  p.has_value = true;
  p.value_text = "\xC3";
  plugin.set_params({p});
  const json listed = list({}).at("parameters")[0];
  EXPECT_EQ(listed.at("name"), "");
  EXPECT_EQ(listed.at("value"), "");
  EXPECT_NO_THROW((void)listed.dump());
}

// ---- set-param: finding the parameter ----

TEST_F(ParamCommands, AnExactIdBeatsANameContainingTheSameText) {
  plugin.set_params({make_param("1", "Band 12 Gain"), make_param("12", "Output")});
  const json event = set({{"param", "12"}, {"value", 0.5}});
  EXPECT_EQ(event.at("event"), "param-set");
  EXPECT_EQ(event.at("id"), "12");
  EXPECT_EQ(event.at("name"), "Output");
}

TEST_F(ParamCommands, AFullNameInAnyCaseBeatsNamesThatOnlyContainIt) {
  plugin.set_params({make_param("1", "Gain Fine"), make_param("2", "Gain"), make_param("3", "Input Gain")});
  EXPECT_EQ(set({{"param", "GAIN"}}).at("id"), "2");
}

TEST_F(ParamCommands, ASingleNameContainingTheTextWins) {
  plugin.set_params({make_param("1", "Output Level"), make_param("2", "Mix")});
  EXPECT_EQ(set({{"param", "level"}}).at("id"), "1");
}

TEST_F(ParamCommands, AnAmbiguousTextNamesTheFirstEightCandidates) {
  std::vector<ParamInfo> params;
  for (int i = 1; i <= 10; ++i) params.push_back(make_param(std::to_string(i), "Band " + std::to_string(i) + " Gain"));
  plugin.set_params(params);
  const json event = set({{"param", "gain"}, {"req", "r1"}});
  EXPECT_EQ(event.at("event"), "param-error");
  EXPECT_EQ(event.at("req"), "r1");
  EXPECT_EQ(event.at("message"),
            "gain could be Band 1 Gain, Band 2 Gain, Band 3 Gain, Band 4 Gain, Band 5 Gain, Band 6 Gain, Band 7 Gain, "
            "Band 8 Gain. Give the id or the full name.");
  EXPECT_TRUE(plugin.sets.empty());
}

TEST_F(ParamCommands, AnUnknownControlIsRefused) {
  plugin.set_params({make_param("1", "Gain")});
  const json event = set({{"param", "Tone"}, {"value", 0.3}});
  EXPECT_EQ(event.at("message"), "The plug-in has no control Tone; parameters lists them.");
  EXPECT_TRUE(plugin.sets.empty());
}

TEST_F(ParamCommands, ParametersThatCannotBeAutomatedOrWrittenCannotBeSetEvenById) {
  auto fixed = make_param("1", "Fixed");
  fixed.read_only = true;
  auto internal = make_param("2", "Internal");
  internal.automatable = false;
  plugin.set_params({fixed, internal});
  EXPECT_EQ(set({{"param", "1"}}).at("message"), "The plug-in has no control 1; parameters lists them.");
  EXPECT_EQ(set({{"param", "Internal"}}).at("message"), "The plug-in has no control Internal; parameters lists them.");
  EXPECT_TRUE(plugin.sets.empty());
}

// ---- set-param: the value ----

TEST_F(ParamCommands, NumericValuesAreClampedIntoTheNormalizedRange) {
  plugin.set_params({make_param("5", "Gain")});
  const std::vector<std::pair<json, double>> cases{
      {1.7, 1.0}, {-3, 0.0}, {0.25, 0.25}, {1, 1.0}, {json(), 0.0}};
  for (const auto& [value, sent] : cases) {
    plugin.sets.clear();
    json command = {{"param", "5"}};
    if (!value.is_null()) command["value"] = value;  // null: no value, which sets 0
    const json event = set(command);
    ASSERT_EQ(plugin.sets.size(), 1u) << value;
    EXPECT_EQ(plugin.sets[0], std::make_pair(std::string("5"), sent)) << value;
    EXPECT_EQ(event.at("normalized"), sent) << value;
    EXPECT_EQ(event.at("value"), "at " + fmt_norm(sent)) << value;
  }
}

// A value that is not a finite number sets nothing: the control line reads a number beyond a double's
// range as null, and reporting 0 would announce a setting nobody asked for.
TEST_F(ParamCommands, AValueThatIsNotAFiniteNumberIsRefusedAndSetsNothing) {
  plugin.set_params({make_param("5", "Gain")});
  for (const json& value : {json(nullptr), json("0.5"), json(true), json::array({0.5}),
                            json(std::numeric_limits<double>::infinity()), json(std::nan(""))}) {
    const json event = set({{"param", "5"}, {"value", value}});
    EXPECT_EQ(event.at("event"), "param-error") << value;
    EXPECT_EQ(event.at("message"),
              "The value is not a finite number; give a normalized value from 0 to 1, or the value as text.")
        << value;
  }
  EXPECT_TRUE(plugin.sets.empty());
}

TEST_F(ParamCommands, SetAnswersWithThePlugInsTextAndTheValueRoundedToFourPlaces) {
  plugin.set_params({make_param("5", "Gain")});
  plugin.write_text = [](const std::string& id, double v) -> std::expected<std::string, Error> {
    return id + ":" + fmt_norm(v);
  };
  const json event = set({{"id", kSlot}, {"req", json::array({1, 2})}, {"param", "Gain"}, {"value", 0.123456}});
  EXPECT_EQ(event, json::parse(R"({"event":"param-set","slot":4,"req":[1,2],"id":"5","name":"Gain",
                                   "value":"5:0.123456","normalized":0.1235})"));
}

TEST_F(ParamCommands, ATextIsReadByThePlugInAndItsValueSent) {
  plugin.set_params({make_param("5", "Gain")});
  plugin.read_text = [](const std::string& id, const std::string& text) -> std::expected<double, Error> {
    if (id == "5" && text == "-6 dB") return 0.4;
    return std::unexpected(make_error(ExitCode::PARAMETER_NOT_FOUND, "no"));
  };
  const json event = set({{"param", "Gain"}, {"text", "-6 dB"}, {"value", 0.9}});
  EXPECT_EQ(event.at("event"), "param-set");
  ASSERT_EQ(plugin.sets.size(), 1u);
  EXPECT_EQ(plugin.sets[0].second, 0.4);
}

TEST_F(ParamCommands, ATextThatIsNotAStringIsReadAsEmptyText) {
  plugin.set_params({make_param("5", "Gain")});
  std::string seen = "unset";
  plugin.read_text = [&](const std::string&, const std::string& text) -> std::expected<double, Error> {
    seen = text;
    return 0.5;
  };
  set({{"param", "5"}, {"text", 12}});
  EXPECT_EQ(seen, "");
}

TEST_F(ParamCommands, ARefusedTextNamesTheUnitAndTheRange) {
  auto gain = make_param("5", "Gain");
  gain.unit = "dB";
  gain.min_text = "-60";
  gain.max_text = "6";
  auto mode = make_param("6", "Mode");
  mode.min_text = "0";
  mode.max_text = "3";
  plugin.set_params({gain, mode});

  EXPECT_EQ(set({{"param", "Gain"}, {"text", "loud"}}).at("message"),
            "The plug-in cannot read that text. Try a number in dB. Its range is -60 to 6.");
  EXPECT_EQ(set({{"param", "Mode"}, {"text", "loud"}}).at("message"),
            "The plug-in cannot read that text. Its range is 0 to 3.");
  EXPECT_TRUE(plugin.sets.empty());
}

TEST_F(ParamCommands, AReadingOutsideTheRangeIsClampedAndANonNumberRefused) {
  plugin.set_params({make_param("5", "Gain")});
  plugin.read_text = [](const std::string&, const std::string& text) -> std::expected<double, Error> {
    if (text == "huge") return 3.0;
    return std::numeric_limits<double>::quiet_NaN();
  };
  set({{"param", "5"}, {"text", "huge"}});
  ASSERT_EQ(plugin.sets.size(), 1u);
  EXPECT_EQ(plugin.sets[0].second, 1.0);

  const json refused = set({{"param", "5"}, {"text", "weird"}});
  EXPECT_EQ(refused.at("message"), "The plug-in gave no number for that text. Its range is 0 to 1.");
  EXPECT_EQ(plugin.sets.size(), 1u);
}

TEST_F(ParamCommands, ARefusedSetForwardsThePlugInsMessage) {
  plugin.set_params({make_param("5", "Gain")});
  plugin.set_failure = make_error(ExitCode::PARAMETER_NOT_FOUND, "Parameter queue is full.");
  const json event = set({{"param", "5"}, {"value", 0.5}});
  EXPECT_EQ(event, json::parse(R"({"event":"param-error","slot":4,"req":0,"message":"Parameter queue is full."})"));
}

TEST_F(ParamCommands, AMissingDisplayTextGivesAnEmptyValue) {
  plugin.set_params({make_param("5", "Gain")});
  plugin.write_text = [](const std::string&, double) -> std::expected<std::string, Error> {
    return std::unexpected(make_error(ExitCode::PARAMETER_NOT_FOUND, "no text"));
  };
  const json event = set({{"param", "5"}, {"value", 0.5}});
  EXPECT_EQ(event.at("event"), "param-set");
  EXPECT_EQ(event.at("value"), "");
}

// ---- both commands: failures before any parameter is found ----

TEST(ParamCommandsWithoutPlugIn, BothCommandsAnswerThatThePlugInIsNotLoaded) {
  const json command = {{"id", 77}, {"req", "q"}, {"param", "1"}, {"value", 1}};
  const json expected = json::parse(R"({"event":"param-error","slot":77,"req":"q","message":"The plug-in is not loaded."})");
  EXPECT_EQ(run_list_params(command, 77, nullptr), expected);
  EXPECT_EQ(run_set_param(command, 77, nullptr), expected);
}

TEST_F(ParamCommands, AFailedParameterListingForwardsThePlugInsMessageToBothCommands) {
  plugin.table = std::unexpected(make_error(ExitCode::PLUGIN_LOAD_FAILED, "No plug-in instance."));
  EXPECT_EQ(list({}).at("message"), "No plug-in instance.");
  EXPECT_EQ(set({{"param", "1"}}).at("message"), "No plug-in instance.");
  EXPECT_EQ(list({}).at("req"), 0);
}

}  // namespace
