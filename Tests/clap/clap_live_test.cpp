// Live processing: prepare, process with parameter changes and note input, stop, latency.
#include <gtest/gtest.h>

#include "clap_test_support.h"

namespace {

using clap_test::loaded;
using clap_test::StereoBlock;
using clap_test::test_plugin;

TEST(ClapLive, StereoGainPreparesTwoInTwoOutAndProcessesInPlaceOfTheEngineBuffers) {
  auto gain = loaded(test_plugin("stereo_gain.clap"));
  ASSERT_TRUE(gain);
  const mosk::LiveStartResult start = gain->live_prepare(48000, 256);
  ASSERT_TRUE(start.ok) << start.error.message;
  EXPECT_EQ(start.input_channels, 2u);
  EXPECT_EQ(start.output_channels, 2u);

  StereoBlock block(256);
  block.fill(0.5f);
  ASSERT_TRUE(block.process(*gain, 256));
  EXPECT_FLOAT_EQ(block.out[0][0], 0.5f);
  EXPECT_FLOAT_EQ(block.out[1][255], 0.5f);

  ASSERT_FALSE(gain->live_set_parameter("0", 0.25).has_value());  // plain 0.5
  ASSERT_TRUE(block.process(*gain, 128));
  EXPECT_FLOAT_EQ(block.out[0][0], 0.25f);
  gain->live_stop();
}

}  // namespace
