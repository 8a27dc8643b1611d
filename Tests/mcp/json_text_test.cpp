// The JSON writer behind every line velt-mcp prints and every result text.
#include "json_text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>

namespace velt::mcp {
namespace {

TEST(ShortestNumberText, WritesTheShortestDecimalThatReadsBackAsTheSameDouble) {
  struct Case {
    double value;
    std::string text;
  };
  const std::vector<Case> cases = {
      {0.1, "0.1"},
      {0.1 + 0.2, "0.30000000000000004"},
      {1.0, "1"},
      {-2.5, "-2.5"},
      {100.0, "100"},
      {123456.789, "123456.789"},
      {9007199254740992.0, "9007199254740992"},
      {1e20, "100000000000000000000"},
      {1e21, "1e+21"},
      {1.5e300, "1.5e+300"},
      {1e-6, "0.000001"},
      {1.25e-6, "0.00000125"},
      {1e-7, "1e-7"},
      {-3.5e-9, "-3.5e-9"},
      {5e-324, "5e-324"},
      {1.7976931348623157e308, "1.7976931348623157e+308"},
      {0.0, "0"},
      {-0.0, "0"},
  };
  for (const Case& c : cases) EXPECT_EQ(shortestNumberText(c.value), c.text) << c.text;
}

TEST(ShortestNumberText, RoundTripsArbitraryDoubles) {
  std::mt19937_64 random(20261216);
  for (int i = 0; i < 200000; ++i) {
    const std::uint64_t bits = random();
    double value;
    std::memcpy(&value, &bits, sizeof value);
    if (!std::isfinite(value)) continue;
    const std::string text = shortestNumberText(value);
    ASSERT_EQ(std::strtod(text.c_str(), nullptr), value == 0 ? 0.0 : value) << text;
    ASSERT_TRUE(Json::parse(text, nullptr, false).is_number()) << text;
  }
}

TEST(WriteJson, WritesCompactlyWithSortedKeysAndUnescapedSlashes) {
  struct Case {
    std::string input;
    std::string output;
  };
  const std::vector<Case> cases = {
      {R"({ "b" : 1, "a" : { "d" : [ 1, 2.50, true, null ], "c" : "x/y" } })",
       R"({"a":{"c":"x/y","d":[1,2.5,true,null]},"b":1})"},
      {R"({"B":1,"a":2,"_":3,"Ä":4})", R"({"B":1,"_":3,"a":2,"Ä":4})"},
      {R"(["\"\\\b\f\n\r\t", "\u0000\u001f\u007f", "\u00e9\u2028\ud83c\udfb8"])",
       "[\"\\\"\\\\\\b\\f\\n\\r\\t\",\"\\u0000\\u001f\x7f\",\"\xC3\xA9\xE2\x80\xA8\xF0\x9F\x8E\xB8\"]"},
      {R"([-9223372036854775808, 18446744073709551615, 18446744073709551616, -0, 1E2])",
       R"([-9223372036854775808,18446744073709551615,18446744073709552000,0,100])"},
      {R"("text")", R"("text")"},
      {"0.5", "0.5"},
      {"[[],{},[{}]]", "[[],{},[{}]]"},
  };
  for (const Case& c : cases) EXPECT_EQ(writeJson(Json::parse(c.input)), c.output) << c.input;
}

TEST(WriteJson, WritesNestingOfAnyDepth) {
  const int depth = 200000;
  const std::string text = std::string(depth, '[') + std::string(depth, ']');
  EXPECT_EQ(writeJson(Json::parse(text)), text);
}

TEST(WriteJson, RefusesValuesJsonCannotExpress) {
  EXPECT_EQ(writeJson(Json(std::numeric_limits<double>::infinity())), std::nullopt);
  EXPECT_EQ(writeJson(Json::array({1, std::nan("")})), std::nullopt);
}

TEST(RepairUtf8, ReplacesEachIllFormedSequenceAndKeepsTheRest) {
  struct Case {
    std::string input;
    std::string output;
  };
  const std::string r = "\xEF\xBF\xBD";
  const std::vector<Case> cases = {
      {"plain ascii", "plain ascii"},
      {"\xC3\xA9\xF0\x9F\x8E\xB8", "\xC3\xA9\xF0\x9F\x8E\xB8"},
      {"a\xFF" "b", "a" + r + "b"},
      {"\xC0\xAF", r + r},                      // overlong "/"
      {"\xED\xA0\x80", r + r + r},              // a surrogate
      {"\xF0\x9F\x8E", r},                      // a sequence cut short at the end
      {"\xE2\x82" "x", r + "x"},                // a sequence cut short by ASCII
      {"\xF4\x90\x80\x80", r + r + r + r},      // above U+10FFFF
  };
  for (const Case& c : cases) EXPECT_EQ(repairUtf8(c.input), c.output);
}

}  // namespace
}  // namespace velt::mcp
