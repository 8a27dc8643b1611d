// Parameters of the Gain Delay test component through the adapter: the table, display texts, the
// reading of typed values, and setting values with the unit's parameter listeners told.
#include "adapter_support/param_helpers.h"
#include "au_test_support.h"

namespace {

using namespace au_test;

const mosk::ParamInfo* find(const mosk::ParameterTable& table, const std::string& id) {
  for (const auto& p : table.params)
    if (p.id == id) return &p;
  return nullptr;
}

std::vector<std::string> point_texts(const mosk::ParamInfo& p) {
  std::vector<std::string> texts;
  for (const auto& v : p.value_points) texts.push_back(v.text);
  return texts;
}

class AuParams : public ::testing::Test {
 protected:
  std::unique_ptr<mosk::AuAdapter> adapter = loaded("GainDelay");
};

TEST_F(AuParams, TheTableShowsEveryKindOfParameterAsTheUnitDescribesIt) {
  auto table = adapter->parameters({});
  ASSERT_TRUE(table.has_value());
  EXPECT_EQ(table->total, 9u);
  EXPECT_EQ(table->automatable, 7u);  // not the non-real-time Quality, not the read-only Meter
  EXPECT_EQ(table->hidden, 0u);
  ASSERT_EQ(table->params.size(), 9u);

  const auto* gain = find(*table, "0");
  ASSERT_TRUE(gain);
  EXPECT_EQ(gain->index, 0u);
  EXPECT_EQ(gain->unit, "dB");
  EXPECT_EQ(gain->min_text, "-96");
  EXPECT_EQ(gain->max_text, "12");
  EXPECT_EQ(gain->default_text, "0 dB");
  EXPECT_EQ(gain->default_normalized, mosk::fmt_norm(96.0 / 108.0));
  EXPECT_FALSE(gain->stepped);
  EXPECT_EQ(gain->step, "");
  EXPECT_EQ(point_texts(*gain), (std::vector<std::string>{"-96 dB", "-69 dB", "-42 dB", "-15 dB", "12 dB"}));

  const auto* mode = find(*table, "2");
  ASSERT_TRUE(mode);
  EXPECT_TRUE(mode->stepped);
  EXPECT_EQ(mode->step, "1");
  EXPECT_EQ(mode->value_text, "Off");
  EXPECT_EQ(point_texts(*mode), (std::vector<std::string>{"Off", "Low", "Mid", "High"}));

  const auto* quality = find(*table, "3");
  ASSERT_TRUE(quality);
  EXPECT_FALSE(quality->automatable);
  EXPECT_FALSE(quality->read_only);
  const auto* meter = find(*table, "4");
  ASSERT_TRUE(meter);
  EXPECT_TRUE(meter->read_only);
  EXPECT_FALSE(meter->automatable);
  EXPECT_TRUE(meter->has_value);

  const auto* mix = find(*table, "5");
  ASSERT_TRUE(mix);
  EXPECT_EQ(mix->name, "Mix (wet)");  // the name string, not the 52-byte name
  EXPECT_EQ(mix->value_text, "100%");

  const auto* pan = find(*table, "7");
  ASSERT_TRUE(pan);
  EXPECT_EQ(point_texts(*pan), (std::vector<std::string>{"L100", "L50", "C", "R50", "R100"}));

  const auto* flat = find(*table, "12");
  ASSERT_TRUE(flat);
  EXPECT_EQ(flat->index, 8u);
  EXPECT_EQ(flat->default_normalized, "0.0");
  EXPECT_EQ(flat->value_normalized, "0.0");
}

TEST_F(AuParams, QueriesNarrowTheListButTheTotalsCountEveryParameter) {
  mosk::ParameterQuery query;
  query.automatable_only = true;
  auto table = adapter->parameters(query);
  ASSERT_TRUE(table.has_value());
  EXPECT_EQ(table->total, 9u);
  EXPECT_EQ(table->params.size(), 7u);
  EXPECT_FALSE(find(*table, "3"));

  query.match = {"Ga*"};
  table = adapter->parameters(query);
  ASSERT_TRUE(table.has_value());
  EXPECT_EQ(table->automatable, 7u);
  ASSERT_EQ(table->params.size(), 1u);
  EXPECT_EQ(table->params[0].name, "Gain");

  query = {};
  query.value_points = {mosk::ValuePointRequest::COUNT, 2};
  table = adapter->parameters(query);
  ASSERT_TRUE(table.has_value());
  EXPECT_EQ(point_texts(*find(*table, "2")), (std::vector<std::string>{"Off", "High"}));
}

struct TextCase {
  const char* id;
  const char* text;
  std::optional<double> normalized;  // nothing: not readable
};

TEST_F(AuParams, TypedTextsAreReadByTheUnitItsValueStringsOrTheNumberWithItsUnit) {
  const TextCase cases[] = {
      {"0", "-6 dB", 90.0 / 108.0},
      {"0", "-6", 90.0 / 108.0},
      {"0", "20 dB", std::nullopt},  // out of range
      {"0", "6 Hz", std::nullopt},   // wrong unit
      {"2", "Mid", 2.0 / 3.0},
      {"2", "mid", std::nullopt},
      {"6", "2.5 kHz", (2500.0 - 20.0) / 19980.0},
      {"7", "R50", 0.75},  // the unit's own reading
      {"7", "C", 0.5},
      {"12", "1", 0.0},  // lo == hi
      {"12abc", "1", 0.0},
      {"abc", "0 dB", 96.0 / 108.0},  // no digits: parameter 0
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(std::string(c.id) + " " + c.text);
    auto value = adapter->normalized_from_text(c.id, c.text);
    if (c.normalized) {
      ASSERT_TRUE(value.has_value()) << value.error().message;
      EXPECT_NEAR(*value, *c.normalized, 1e-9);
    } else {
      ASSERT_FALSE(value.has_value());
      EXPECT_EQ(value.error().message, std::string("The plug-in does not read \"") + c.text + "\" as a value.");
      EXPECT_EQ(value.error().code, mosk::ExitCode::PLUGIN_STATE_FAILED);
    }
  }
  EXPECT_EQ(*adapter->text_from_normalized("7", 0.25), "L50");
  EXPECT_EQ(*adapter->text_from_normalized("2", 1.0), "High");
  EXPECT_EQ(*adapter->text_from_normalized("1", 0.5), "2400 frames");
}

TEST_F(AuParams, UnknownIdsAndAMissingUnitFailWithTheirMessages) {
  EXPECT_EQ(adapter->normalized_from_text("99", "1").error().message, "Unknown parameter.");
  EXPECT_EQ(adapter->text_from_normalized("99", 0).error().message, "Unknown parameter.");
  EXPECT_EQ(adapter->live_set_parameter("99", 0)->message, "Unknown parameter.");
  auto empty = loaded("Pair");
  EXPECT_EQ(empty->live_set_parameter("0", 0)->message, "No Audio Unit is loaded.");
  EXPECT_EQ(empty->normalized_from_text("0", "1").error().message, "Unknown parameter.");
  auto table = empty->parameters({});
  ASSERT_TRUE(table.has_value());
  EXPECT_EQ(table->total, 0u);
}

TEST_F(AuParams, SettingAValueReachesTheUnitAndItsParameterListeners) {
  auto notes = component_hook<int (*)()>("GainDelay", "velt_test_au_parameter_notes");
  auto last = component_hook<unsigned (*)()>("GainDelay", "velt_test_au_last_noted");
  ASSERT_TRUE(notes && last);
  const int before = notes();
  ASSERT_FALSE(adapter->live_set_parameter("0", 90.0 / 108.0).has_value());
  EXPECT_EQ(notes(), before + 1);
  EXPECT_EQ(last(), 0u);
  auto table = adapter->parameters({});
  EXPECT_EQ(find(*table, "0")->value_text, "-6 dB");
}

}  // namespace
