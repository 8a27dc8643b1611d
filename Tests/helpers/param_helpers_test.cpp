#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>

#include "adapter_support/param_helpers.h"

namespace {

using namespace mosk;

ParameterQuery matching(std::vector<std::string> patterns, bool automatable_only = false) {
  ParameterQuery q;
  q.automatable_only = automatable_only;
  q.match = std::move(patterns);
  return q;
}

// ---- parameter_selected ----

struct SelectionCase {
  std::vector<std::string> patterns;
  std::string id;
  std::string name;
  bool selected;
};

class ParameterSelection : public ::testing::TestWithParam<SelectionCase> {};

TEST_P(ParameterSelection, PatternCoversTheIdOrTheName) {
  const auto& c = GetParam();
  EXPECT_EQ(parameter_selected(matching(c.patterns), c.id, c.name, true), c.selected)
      << "id '" << c.id << "' name '" << c.name << "'";
}

INSTANTIATE_TEST_SUITE_P(
    PatternRule, ParameterSelection,
    ::testing::Values(
        // The id matches the second pattern, the name the first; case matters.
        SelectionCase{{"gain*", "?"}, "7", "Output", true}, SelectionCase{{"gain*", "?"}, "12", "gain", true},
        SelectionCase{{"gain*", "?"}, "12", "Gain", false},
        // A lone star matches everything, the empty text included.
        SelectionCase{{"*"}, "1", "", true}, SelectionCase{{"*"}, "", "", true},
        // Stars backtrack: a*b*c covers abc and aXbYc but not acb.
        SelectionCase{{"a*b*c"}, "abc", "", true}, SelectionCase{{"a*b*c"}, "aXbYc", "", true},
        SelectionCase{{"a*b*c"}, "acb", "", false}, SelectionCase{{"a*b*c"}, "abcbc", "", true},
        SelectionCase{{"a*c"}, "abcbd", "", false},
        // The pattern must cover the whole text.
        SelectionCase{{"gain"}, "gainx", "", false}, SelectionCase{{"gain"}, "xgain", "", false},
        // "?" is exactly one byte, never none.
        SelectionCase{{"g?in"}, "gin", "", false}, SelectionCase{{"g?in"}, "gain", "", true},
        // An empty text matches only an empty pattern or stars.
        SelectionCase{{""}, "1", "", true}, SelectionCase{{"**"}, "1", "", true}, SelectionCase{{"?"}, "", "", false},
        SelectionCase{{"a"}, "", "", false},
        // Trailing stars after the text is used up are fine, other bytes are not.
        SelectionCase{{"ab**"}, "ab", "", true}, SelectionCase{{"ab*c"}, "ab", "", false}));

TEST(ParameterSelectionQuery, EmptyMatchListSelectsEveryParameter) {
  EXPECT_TRUE(parameter_selected(matching({}), "3", "Anything", false));
}

TEST(ParameterSelectionQuery, AutomatableOnlyDropsParametersThatCannotBeAutomated) {
  EXPECT_FALSE(parameter_selected(matching({}, true), "3", "Gain", false));
  EXPECT_TRUE(parameter_selected(matching({}, true), "3", "Gain", true));
  EXPECT_FALSE(parameter_selected(matching({"*"}, true), "3", "Gain", false));
}

// ---- value_point_grid ----

struct GridCase {
  const char* label;
  bool discrete;
  std::int64_t steps;
  ValuePointRequest request;
  std::vector<double> positions;
};

class ValuePointGrid : public ::testing::TestWithParam<GridCase> {};

TEST_P(ValuePointGrid, GivesThePositionsOfTheTable) {
  const auto& c = GetParam();
  auto grid = value_point_grid(c.discrete, c.steps, c.request);
  ASSERT_TRUE(grid.has_value()) << c.label;
  EXPECT_EQ(*grid, c.positions) << c.label;
}

const std::vector<double> kFive{0.0, 0.25, 0.5, 0.75, 1.0};
constexpr ValuePointRequest kDefault{ValuePointRequest::DEFAULT, 5};
constexpr ValuePointRequest kAll{ValuePointRequest::ALL, 0};
constexpr ValuePointRequest count(std::uint32_t n) { return {ValuePointRequest::COUNT, n}; }

INSTANTIATE_TEST_SUITE_P(
    GridTable, ValuePointGrid,
    ::testing::Values(
        GridCase{"default, 3 values", true, 3, kDefault, {0.0, 0.5, 1.0}},
        GridCase{"default, 2 values", true, 2, kDefault, {0.0, 1.0}},
        GridCase{"default, 65 values", true, 65, kDefault, kFive},
        GridCase{"default, 1 value", true, 1, kDefault, kFive},
        GridCase{"default, continuous ignores steps", false, 3, kDefault, kFive},
        GridCase{"count 0", false, 0, count(0), {0.0}},
        GridCase{"count 1", true, 10, count(1), {0.0}},
        GridCase{"count 3 on 2 values", true, 2, count(3), {0.0, 1.0}},
        GridCase{"count 3 continuous", false, 2, count(3), {0.0, 0.5, 1.0}},
        GridCase{"count 3 with step count 0", true, 0, count(3), {0.0, 0.5, 1.0}},
        GridCase{"all, 1 value", true, 1, kAll, {0.0}},
        GridCase{"all, 3 values", true, 3, kAll, {0.0, 0.5, 1.0}},
        GridCase{"all, continuous", false, 9000, kAll, kFive},
        GridCase{"all, step count 0", true, 0, kAll, kFive},
        GridCase{"all, negative step count", true, -4, kAll, kFive}));

TEST(ValuePointGridAll, GivesEveryValueUpToTheCapEndingAtExactlyOne) {
  auto grid = value_point_grid(true, 4096, kAll);
  ASSERT_TRUE(grid.has_value());
  ASSERT_EQ(grid->size(), 4096u);
  EXPECT_EQ(grid->front(), 0.0);
  EXPECT_EQ(grid->back(), 1.0);
}

TEST(ValuePointGridAll, RefusesMoreDiscreteValuesThanTheCapNamingTheCount) {
  auto grid = value_point_grid(true, 4097, kAll);
  ASSERT_FALSE(grid.has_value());
  EXPECT_EQ(grid.error().code, ExitCode::USAGE_ERROR);
  EXPECT_EQ(grid.error().message, "parameter has 4097 discrete values; --value-points all is capped at 4096");
  EXPECT_EQ(grid.error().hint, "Use --value-points <n> for a bounded uniform sample.");
}

TEST(ValuePointGridCount, IsNotCappedForLargeDiscreteParameters) {
  auto grid = value_point_grid(true, 100000, count(5000));
  ASSERT_TRUE(grid.has_value());
  EXPECT_EQ(grid->size(), 5000u);
}

// ---- fmt_norm ----

struct FmtCase {
  double value;
  const char* text;
};

class FmtNorm : public ::testing::TestWithParam<FmtCase> {};

TEST_P(FmtNorm, WritesSixSignificantDigitsWithADecimalMark) {
  EXPECT_EQ(fmt_norm(GetParam().value), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Forms, FmtNorm,
                         ::testing::Values(FmtCase{1.0, "1.0"}, FmtCase{0.0, "0.0"}, FmtCase{-0.0, "-0.0"},
                                           FmtCase{0.5, "0.5"}, FmtCase{0.1234567, "0.123457"},
                                           FmtCase{1e-07, "1e-07"}, FmtCase{100000.0, "100000.0"},
                                           FmtCase{1000000.0, "1e+06"}, FmtCase{-2.5, "-2.5"},
                                           FmtCase{0.0001, "0.0001"}, FmtCase{0.00001, "1e-05"},
                                           FmtCase{std::numeric_limits<double>::infinity(), "0.0"},
                                           FmtCase{-std::numeric_limits<double>::infinity(), "0.0"},
                                           FmtCase{std::numeric_limits<double>::quiet_NaN(), "0.0"}));

// ---- plain_from_number_text ----

struct NumberCase {
  const char* text;
  const char* unit;
  std::optional<double> plain;
};

class TypedNumber : public ::testing::TestWithParam<NumberCase> {};

TEST_P(TypedNumber, ReadsTheNumberAndAcceptsOnlyItsUnit) {
  const auto& c = GetParam();
  EXPECT_EQ(plain_from_number_text(c.text, c.unit), c.plain) << "'" << c.text << "' unit '" << c.unit << "'";
}

INSTANTIATE_TEST_SUITE_P(
    UnitsAndKilo, TypedNumber,
    ::testing::Values(NumberCase{"440", "Hz", 440.0}, NumberCase{"440 Hz", "Hz", 440.0},
                      NumberCase{"440hz", "Hz", 440.0}, NumberCase{"2.5 kHz", "Hz", 2500.0},
                      NumberCase{"2.5 K h z", "Hz", 2500.0}, NumberCase{"440 dB", "Hz", std::nullopt},
                      NumberCase{"50 %", "%", 50.0}, NumberCase{"  -6 dB ", "dB", -6.0},
                      NumberCase{"-6 dB", "d B", -6.0},
                      // Without a unit label only a bare number is read.
                      NumberCase{"3", "", 3.0}, NumberCase{"3 dB", "", std::nullopt},
                      NumberCase{"3 k", "", std::nullopt},
                      // No leading number, or one that is not finite, reads as nothing.
                      NumberCase{"dB", "dB", std::nullopt}, NumberCase{"", "dB", std::nullopt},
                      NumberCase{"inf", "", std::nullopt}, NumberCase{"nan", "", std::nullopt},
                      NumberCase{"1e999", "", std::nullopt},
                      // Only what follows the number is compared with the unit.
                      NumberCase{"1.5e3Hz", "Hz", 1500.0}, NumberCase{"12 msec", "ms", std::nullopt}));

TEST(TypedNumberLocale, ReadsAPointAsTheDecimalMarkWhateverTheProcessLocale) {
  // A toolkit may switch the process to a locale with a decimal comma; typed numbers keep the point.
  const char* previous = std::setlocale(LC_NUMERIC, nullptr);
  const std::string saved = previous ? previous : "C";
  if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "no German locale installed";
  const auto plain = plain_from_number_text("2.5 kHz", "Hz");
  const std::string written = fmt_norm(0.5);
  std::setlocale(LC_NUMERIC, saved.c_str());
  EXPECT_EQ(plain, 2500.0);
  EXPECT_EQ(written, "0.5");
}

}  // namespace
