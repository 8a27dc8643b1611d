// The state stream: reads and writes at the position, seeks beyond the end, zero-filled gaps.
#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "vst3/host_objects/memory_stream.h"

namespace {

using namespace Steinberg;
using mosk::vst3host::MemoryStream;

struct StreamHolder {
  explicit StreamHolder(MemoryStream* s) : stream(s) {}
  ~StreamHolder() { EXPECT_EQ(stream->release(), 0u); }
  MemoryStream* stream;
};

TEST(MemoryStream, ReadsFromTheStartOfTheBytesItWasMadeWith) {
  StreamHolder holder(new MemoryStream({1, 2, 3, 4, 5}));
  std::uint8_t buffer[3] = {};
  int32 got = -1;
  ASSERT_EQ(holder.stream->read(buffer, 3, &got), kResultOk);
  EXPECT_EQ(got, 3);
  EXPECT_EQ(buffer[0], 1);
  EXPECT_EQ(buffer[2], 3);
  // A read across the end gives what is left.
  ASSERT_EQ(holder.stream->read(buffer, 3, &got), kResultOk);
  EXPECT_EQ(got, 2);
  EXPECT_EQ(buffer[1], 5);
  ASSERT_EQ(holder.stream->read(buffer, 3, &got), kResultOk);
  EXPECT_EQ(got, 0);
}

TEST(MemoryStream, WritingAfterSeekingPastTheEndFillsTheGapWithZeros) {
  StreamHolder holder(new MemoryStream({9, 9, 9}));
  MemoryStream& stream = *holder.stream;
  int64 at = -1;
  ASSERT_EQ(stream.seek(10, IBStream::kIBSeekEnd, &at), kResultOk);
  EXPECT_EQ(at, 13);
  std::uint8_t two[] = {7, 8};
  int32 written = -1;
  ASSERT_EQ(stream.write(two, 2, &written), kResultOk);
  EXPECT_EQ(written, 2);
  const std::vector<std::uint8_t> expected = {9, 9, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7, 8};
  EXPECT_EQ(stream.data(), expected);
  ASSERT_EQ(stream.tell(&at), kResultOk);
  EXPECT_EQ(at, 15);
}

TEST(MemoryStream, ReadingPastTheEndGivesZeroBytesAndSucceeds) {
  StreamHolder holder(new MemoryStream({1, 2}));
  ASSERT_EQ(holder.stream->seek(5, IBStream::kIBSeekSet, nullptr), kResultOk);
  std::uint8_t buffer[4] = {};
  int32 got = -1;
  EXPECT_EQ(holder.stream->read(buffer, 4, &got), kResultOk);
  EXPECT_EQ(got, 0);
  int64 at = 0;
  holder.stream->tell(&at);
  EXPECT_EQ(at, 5);
}

TEST(MemoryStream, OverwritesInsideTheDataWithoutGrowing) {
  StreamHolder holder(new MemoryStream({1, 2, 3, 4}));
  holder.stream->seek(1, IBStream::kIBSeekSet, nullptr);
  std::uint8_t one[] = {0xAA};
  ASSERT_EQ(holder.stream->write(one, 1, nullptr), kResultOk);
  EXPECT_EQ(holder.stream->data(), (std::vector<std::uint8_t>{1, 0xAA, 3, 4}));
}

TEST(MemoryStream, SeeksRelativeToStartPositionAndEnd) {
  StreamHolder holder(new MemoryStream({0, 0, 0, 0, 0, 0, 0, 0}));
  MemoryStream& stream = *holder.stream;
  struct Case {
    int64 pos;
    int32 mode;
    tresult result;
    int64 position_after;
  };
  const Case cases[] = {
      {3, IBStream::kIBSeekSet, kResultOk, 3},
      {2, IBStream::kIBSeekCur, kResultOk, 5},
      {-5, IBStream::kIBSeekCur, kResultOk, 0},
      {-1, IBStream::kIBSeekCur, kInvalidArgument, 0},
      {-8, IBStream::kIBSeekEnd, kResultOk, 0},
      {-9, IBStream::kIBSeekEnd, kInvalidArgument, 0},  // -(size + 1)
      {-1, IBStream::kIBSeekSet, kInvalidArgument, 0},
      {4, 3, kInvalidArgument, 0},  // no such mode
      {100, IBStream::kIBSeekSet, kResultOk, 100},
      {std::numeric_limits<int64>::max(), IBStream::kIBSeekCur, kInvalidArgument, 100},  // beyond any count
  };
  for (const Case& c : cases) {
    int64 result = -7;
    EXPECT_EQ(stream.seek(c.pos, c.mode, &result), c.result) << c.pos << " mode " << c.mode;
    int64 at = -1;
    stream.tell(&at);
    EXPECT_EQ(at, c.position_after) << c.pos << " mode " << c.mode;
    if (c.result == kResultOk) {
      EXPECT_EQ(result, c.position_after);
    }
  }
}

TEST(MemoryStream, RefusesNullBuffersAndNegativeCountsAndZeroesTheCount) {
  StreamHolder holder(new MemoryStream({1, 2, 3}));
  std::uint8_t buffer[2] = {};
  int32 count = 55;
  EXPECT_EQ(holder.stream->read(nullptr, 1, &count), kInvalidArgument);
  EXPECT_EQ(count, 0);
  count = 55;
  EXPECT_EQ(holder.stream->read(buffer, -1, &count), kInvalidArgument);
  EXPECT_EQ(count, 0);
  count = 55;
  EXPECT_EQ(holder.stream->write(nullptr, 1, &count), kInvalidArgument);
  EXPECT_EQ(count, 0);
  count = 55;
  EXPECT_EQ(holder.stream->write(buffer, -2, &count), kInvalidArgument);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(holder.stream->tell(nullptr), kInvalidArgument);
  EXPECT_EQ(holder.stream->data().size(), 3u);
}

TEST(MemoryStream, RefusesAWriteFarBeyondAnyMemoryInsteadOfGrowingToIt) {
  for (const int64 position : {std::numeric_limits<int64>::max() - 1, int64{1} << 40}) {
    StreamHolder holder(new MemoryStream);
    ASSERT_EQ(holder.stream->seek(position, IBStream::kIBSeekSet, nullptr), kResultOk);
    std::uint8_t bytes[4] = {};
    int32 written = 5;
    EXPECT_NE(holder.stream->write(bytes, 4, &written), kResultOk) << position;
    EXPECT_EQ(written, 0);
    EXPECT_TRUE(holder.stream->data().empty());
  }
}

}  // namespace
