// UTF-16 <-> UTF-8 conversions of the SDK's strings.
#include <gtest/gtest.h>

#include "vst3/vst3_text.h"

namespace {

using mosk::vst3host::utf16_to_utf8;
using mosk::vst3host::utf8_to_string128;
using Steinberg::Vst::TChar;

TEST(Vst3Text, ConvertsUtf16UpToTheTerminatorOrTheLimit) {
  const TChar text[] = {u'G', u'a', u'i', u'n', 0, u'x'};
  EXPECT_EQ(utf16_to_utf8(text, 128), "Gain");
  EXPECT_EQ(utf16_to_utf8(text, 2), "Ga");
  EXPECT_EQ(utf16_to_utf8(nullptr, 128), "");
}

TEST(Vst3Text, JoinsSurrogatePairsAndReplacesLoneSurrogates) {
  const TChar pair[] = {0xD83D, 0xDE00, 0};
  EXPECT_EQ(utf16_to_utf8(pair, 128), "\xF0\x9F\x98\x80");
  const TChar lone_high[] = {u'a', 0xD83D, u'b', 0};
  EXPECT_EQ(utf16_to_utf8(lone_high, 128), "a\xEF\xBF\xBD" "b");
  const TChar lone_low[] = {0xDE00, 0};
  EXPECT_EQ(utf16_to_utf8(lone_low, 128), "\xEF\xBF\xBD");
  EXPECT_EQ(utf16_to_utf8(pair, 1), "\xEF\xBF\xBD") << "the low half lies beyond the limit";
  const TChar accented[] = {0x00E9, 0x20AC, 0};
  EXPECT_EQ(utf16_to_utf8(accented, 128), "\xC3\xA9\xE2\x82\xAC");
}

TEST(Vst3Text, ConvertsUtf8StrictlyIntoAString128) {
  EXPECT_EQ(utf8_to_string128("a\xC3\xA9\xE2\x82\xAC").value(), u"a\u00E9\u20AC");
  EXPECT_EQ(utf8_to_string128("\xF0\x9F\x98\x80").value(), std::u16string({0xD83D, 0xDE00}));
  EXPECT_EQ(utf8_to_string128(std::string(126, 'a') + "\xC3\xA9").value().size(), 127u);
  EXPECT_FALSE(utf8_to_string128(std::string(126, 'a') + "\xF0\x9F\x98\x80").has_value()) << "128 code units";
  for (const std::string bad : {"\xC0\x80", "\xE0\x80\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\x80", "\xC3",
                                "\xC3\x41", "\xF8\x88\x80\x80\x80"}) {
    EXPECT_FALSE(utf8_to_string128(bad).has_value()) << bad.size();
  }
}

}  // namespace
