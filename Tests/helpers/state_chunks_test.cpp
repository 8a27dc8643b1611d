#include <gtest/gtest.h>

#include "host/json_fields.h"
#include "host/state_chunks.h"

namespace {

using namespace mosk;
using velt::engine::wire_text;
using nlohmann::json;

TEST(StateChunks, WritesOneObjectPerChunkInOrder) {
  OpaqueState state{{{"clap-state", {0x00, 0xFF, 0x10}}, {"second", {}}}};
  EXPECT_EQ(chunks_to_json(state), json::parse(R"([{"id":"clap-state","b64":"AP8Q"},{"id":"second","b64":""}])"));
  EXPECT_EQ(chunks_to_json(OpaqueState{}), json::array());
}

TEST(StateChunks, ReadsBackWhatItWrote) {
  OpaqueState state{{{"vst3-component", {1, 2, 3, 4, 5}}, {"vst3-controller", {0xFE}}}};
  const OpaqueState read = chunks_from_json(chunks_to_json(state));
  ASSERT_EQ(read.chunks.size(), 2u);
  EXPECT_EQ(read.chunks[0].id, "vst3-component");
  EXPECT_EQ(read.chunks[0].data, state.chunks[0].data);
  EXPECT_EQ(read.chunks[1].id, "vst3-controller");
  EXPECT_EQ(read.chunks[1].data, state.chunks[1].data);
}

struct BadChunk {
  const char* label;
  const char* element;
  const char* id;
  std::vector<std::uint8_t> data;
};

class BadChunkObjects : public ::testing::TestWithParam<BadChunk> {};

TEST_P(BadChunkObjects, StillGiveAChunkInItsPlaceBetweenGoodOnes) {
  const auto& c = GetParam();
  const json array = json::parse(std::string(R"([{"id":"a","b64":"AQ=="},)") + c.element +
                                 R"(,{"id":"z","b64":"Ag=="}])");
  const OpaqueState state = chunks_from_json(array);
  ASSERT_EQ(state.chunks.size(), 3u) << c.label;
  EXPECT_EQ(state.chunks[0].data, std::vector<std::uint8_t>{1});
  EXPECT_EQ(state.chunks[1].id, c.id) << c.label;
  EXPECT_EQ(state.chunks[1].data, c.data) << c.label;
  EXPECT_EQ(state.chunks[2].data, std::vector<std::uint8_t>{2});
}

INSTANTIATE_TEST_SUITE_P(
    Strict, BadChunkObjects,
    ::testing::Values(BadChunk{"line break inside b64", R"({"id":"m","b64":"AQID\nBA=="})", "m", {}},
                      BadChunk{"character outside the alphabet", R"({"id":"m","b64":"AQ*D"})", "m", {}},
                      BadChunk{"missing b64", R"({"id":"m"})", "m", {}},
                      BadChunk{"b64 not a string", R"({"id":"m","b64":[1,2]})", "m", {}},
                      BadChunk{"missing id keeps the data", R"({"b64":"AQID"})", "", {1, 2, 3}},
                      BadChunk{"id not a string", R"({"id":7,"b64":"AQ=="})", "", {1}}));

TEST(StateChunks, SkipsElementsThatAreNotObjects) {
  const OpaqueState state = chunks_from_json(json::parse(R"([1,"AQID",null,[{"id":"x"}],{"id":"kept","b64":"AQID"}])"));
  ASSERT_EQ(state.chunks.size(), 1u);
  EXPECT_EQ(state.chunks[0].id, "kept");
  EXPECT_EQ(state.chunks[0].data, (std::vector<std::uint8_t>{1, 2, 3}));
}

TEST(StateChunks, ReadsAnythingButAnArrayAsAnEmptyState) {
  EXPECT_TRUE(chunks_from_json(json::parse(R"({"id":"x","b64":"AQID"})")).chunks.empty());
  EXPECT_TRUE(chunks_from_json(json()).chunks.empty());
}

TEST(WireText, KeepsValidUtf8AndEmptiesAnythingElse) {
  EXPECT_EQ(wire_text("Caf\xC3\xA9"), "Caf\xC3\xA9");
  EXPECT_EQ(wire_text("\xEF\xBF\xBD"), "\xEF\xBF\xBD");
  EXPECT_EQ(wire_text("bad \xFF byte"), "");
  EXPECT_EQ(wire_text("cut \xC3"), "");
}

}  // namespace
