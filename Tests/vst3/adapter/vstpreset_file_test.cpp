// Reading .vstpreset files: the chunks taken, and every malformed layout refused, including offsets
// near the top of the 64-bit range that would wrap around in unchecked sums.
#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "preset_file_builder.h"
#include "vst3/vstpreset_file.h"

namespace {

using mosk::vst3host::parse_vstpreset;
using velt_test::PresetChunk;
using velt_test::PresetLayout;
using velt_test::put_i32;
using velt_test::put_u64;

constexpr std::uint64_t kTop = std::numeric_limits<std::uint64_t>::max();

TEST(Vst3PresetFile, TakesComponentAndControllerChunksInFileOrderAndSkipsOthers) {
  const auto bytes = velt_test::preset_file(
      {{"Info", {'<', '/', '>'}}, {"Cont", {7, 8}}, {"Comp", {1, 2, 3}}, {"Comp", {}}});
  const mosk::OpaqueState state = parse_vstpreset(bytes).value();
  ASSERT_EQ(state.chunks.size(), 3u);
  EXPECT_EQ(state.chunks[0].id, "vst3-controller");
  EXPECT_EQ(state.chunks[0].data, (std::vector<std::uint8_t>{7, 8}));
  EXPECT_EQ(state.chunks[1].id, "vst3-component");
  EXPECT_EQ(state.chunks[1].data, (std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_TRUE(state.chunks[2].data.empty());
}

TEST(Vst3PresetFile, GivesAnEmptyStateForACountBelowOne) {
  for (std::int32_t count : {0, -5}) {
    PresetLayout layout;
    auto bytes = velt_test::preset_file({{"Comp", {1}}}, &layout);
    put_i32(bytes, layout.list + 4, count);
    EXPECT_TRUE(parse_vstpreset(bytes).value().chunks.empty()) << count;
  }
}

TEST(Vst3PresetFile, RefusesEveryMalformedLayout) {
  struct Case {
    const char* what;
    std::function<void(std::vector<std::uint8_t>&, const PresetLayout&)> damage;
  };
  const Case cases[] = {
      {"47 bytes", [](auto& b, const auto&) { b.resize(47); }},
      {"a wrong magic", [](auto& b, const auto&) { b[3] = '2'; }},
      {"a list offset past the end", [](auto& b, const auto&) { put_u64(b, 40, b.size() - 7); }},
      {"a list offset near 2^64", [](auto& b, const auto&) { put_u64(b, 40, kTop - 7); }},
      {"no List tag", [](auto& b, const auto& l) { b[l.list] = 'l'; }},
      {"a count beyond the file", [](auto& b, const auto& l) { put_i32(b, l.list + 4, 3); }},
      {"a chunk offset past the end", [](auto& b, const auto& l) { put_u64(b, l.entry(0) + 4, b.size() + 1); }},
      {"a chunk size running past the end", [](auto& b, const auto& l) { put_u64(b, l.entry(1) + 12, 1000); }},
      {"a chunk offset near 2^64", [](auto& b, const auto& l) { put_u64(b, l.entry(0) + 4, kTop - 1); }},
      {"a chunk size near 2^64", [](auto& b, const auto& l) { put_u64(b, l.entry(0) + 12, kTop - 40); }},
      {"a chunk list cut short", [](auto& b, const auto&) { b.resize(b.size() - 1); }},
  };
  for (const Case& c : cases) {
    PresetLayout layout;
    auto bytes = velt_test::preset_file({{"Comp", {1, 2, 3, 4}}, {"Cont", {5, 6}}}, &layout);
    ASSERT_TRUE(parse_vstpreset(bytes).has_value());
    c.damage(bytes, layout);
    const auto state = parse_vstpreset(bytes);
    ASSERT_FALSE(state.has_value()) << c.what;
    EXPECT_EQ(state.error().code, mosk::ExitCode::PLUGIN_STATE_FAILED);
    EXPECT_EQ(state.error().message, "The preset file is not a VST3 preset.") << c.what;
  }
}

TEST(Vst3PresetFile, AcceptsAChunkThatEndsExactlyAtTheEndOfTheFile) {
  PresetLayout layout;
  auto bytes = velt_test::preset_file({{"Comp", {1, 2}}}, &layout);
  put_u64(bytes, layout.entry(0) + 4, bytes.size());
  put_u64(bytes, layout.entry(0) + 12, 0);
  EXPECT_TRUE(parse_vstpreset(bytes).value().chunks.at(0).data.empty());
}

}  // namespace
