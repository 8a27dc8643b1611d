#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/base64.h"

namespace {

using namespace mosk;

std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

struct Vector {
  const char* plain;
  const char* encoded;
};

class Base64Vectors : public ::testing::TestWithParam<Vector> {};

TEST_P(Base64Vectors, EncodeAndDecodeTheStandardTestVectors) {
  const auto& v = GetParam();
  EXPECT_EQ(base64_encode(bytes_of(v.plain)), v.encoded);
  auto decoded = base64_decode(v.encoded);
  ASSERT_TRUE(decoded.has_value()) << v.encoded;
  EXPECT_EQ(*decoded, bytes_of(v.plain));
}

INSTANTIATE_TEST_SUITE_P(Rfc4648, Base64Vectors,
                         ::testing::Values(Vector{"", ""}, Vector{"f", "Zg=="}, Vector{"fo", "Zm8="},
                                           Vector{"foo", "Zm9v"}, Vector{"foob", "Zm9vYg=="},
                                           Vector{"fooba", "Zm9vYmE="}, Vector{"foobar", "Zm9vYmFy"}));

TEST(Base64, RoundTripsEveryByteValueAtEveryPaddingLength) {
  std::vector<std::uint8_t> all;
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<std::uint8_t>(255 - i));
  for (std::size_t cut = 0; cut < 3; ++cut) {
    const std::vector<std::uint8_t> bytes(all.begin(), all.end() - static_cast<long>(cut));
    const std::string text = base64_encode(bytes);
    EXPECT_EQ(text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
              std::string::npos);
    EXPECT_EQ(base64_decode(text), bytes);
  }
}

struct Refusal {
  const char* label;
  std::string text;
  Base64Fault fault;
};

class Base64Refusals : public ::testing::TestWithParam<Refusal> {};

TEST_P(Base64Refusals, RefusesTextThisEncoderCouldNotHaveWritten) {
  const auto& r = GetParam();
  auto decoded = base64_decode(r.text);
  ASSERT_FALSE(decoded.has_value()) << r.label;
  EXPECT_EQ(decoded.error(), r.fault) << r.label;
}

INSTANTIATE_TEST_SUITE_P(
    Strictness, Base64Refusals,
    ::testing::Values(
        Refusal{"line feed between groups", "Zm9v\nYmFy", Base64Fault::BAD_LENGTH},
        Refusal{"line break in place of a character", "Zm9v\r\nFy", Base64Fault::BAD_CHARACTER},
        Refusal{"trailing line feed", "Zm9vYmF\n", Base64Fault::BAD_CHARACTER},
        Refusal{"space", "Zm9 vYmF", Base64Fault::BAD_CHARACTER},
        Refusal{"tab", "Zm9\tvYmF", Base64Fault::BAD_CHARACTER},
        Refusal{"URL-safe minus", "-_8=", Base64Fault::BAD_CHARACTER},
        Refusal{"NUL byte", std::string("Zm\0v", 4), Base64Fault::BAD_CHARACTER},
        Refusal{"byte above 0x7F", "Zm9\xC3", Base64Fault::BAD_CHARACTER},
        Refusal{"missing padding", "Zg", Base64Fault::BAD_LENGTH},
        Refusal{"length one", "Z", Base64Fault::BAD_LENGTH},
        Refusal{"three pad characters", "Z===", Base64Fault::MISPLACED_PADDING},
        Refusal{"only padding", "====", Base64Fault::MISPLACED_PADDING},
        Refusal{"padding inside", "Zg==Zm9v", Base64Fault::MISPLACED_PADDING},
        Refusal{"padding between characters", "Zm=v", Base64Fault::MISPLACED_PADDING},
        Refusal{"unused bits set before two pad characters", "Zh==", Base64Fault::NONZERO_PAD_BITS},
        Refusal{"unused bits set before one pad character", "Zm9=", Base64Fault::NONZERO_PAD_BITS}));

}  // namespace
