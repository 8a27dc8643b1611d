// The live chain file: what a chain holds, which source each takes, and every fault named without a chain.
#include <gtest/gtest.h>

#include "chain_file.h"

namespace velt::app {
namespace {

TEST(ChainFile, ReadsChainsInOrderWithTheirSources) {
  auto chains = parse_chains(R"({"chains": [
      {"input": "mpv", "output": "All Outputs", "plugins": [{"path": "/p/A.clap", "settings": {"Gain": "-3 dB"}}]},
      {"input": "All Apps", "plugins": [{"path": "/p/B.vst3", "uid": "42"}]},
      {"input": "firefox"}]})");
  ASSERT_TRUE(chains) << chains.error();
  ASSERT_EQ(chains->size(), 3u);
  EXPECT_EQ((*chains)[0].source, 1u);
  EXPECT_EQ((*chains)[1].source, 0u);
  EXPECT_EQ((*chains)[2].source, 2u);
  EXPECT_EQ((*chains)[1].output, kAllOutputs);
  EXPECT_EQ((*chains)[0].plugins[0].settings, (std::vector<std::pair<std::string, std::string>>{{"Gain", "-3 dB"}}));
  EXPECT_EQ((*chains)[1].plugins[0].uid, "42");
  EXPECT_TRUE((*chains)[2].plugins.empty());
}

TEST(ChainFile, EveryFaultIsNamed) {
  struct Case {
    const char* text;
    const char* error;
  };
  for (const Case& c : {
           Case{"[", "not an object with a \"chains\" array"},
           Case{R"({"chains": {}})", "not an object with a \"chains\" array"},
           Case{R"({"chains": [3]})", "chain 1 is not an object"},
           Case{R"({"chains": [{"output": "All Outputs"}]})", "chain 1 has no \"input\""},
           Case{R"({"chains": [{"input": ""}]})", "chain 1 has no \"input\""},
           Case{R"({"chains": [{"input": "a", "output": 5}]})", "chain 1: \"output\" is not a name"},
           Case{R"({"chains": [{"input": "a"}, {"input": "a"}]})", "chain 2 takes \"a\" a second time"},
           Case{R"({"chains": [{"input": "a"}, {"input": "b", "output": "hdmi"}]})",
                "chain 2 plays to \"hdmi\" but chain 1 to \"All Outputs\": every chain plays to the one output"},
           Case{R"({"chains": [{"input": "a", "plugins": {}}]})", "chain 1: \"plugins\" is not an array"},
           Case{R"({"chains": [{"input": "a", "plugins": [{"uid": "1"}]}]})", "chain 1, plug-in 1 has no \"path\""},
           Case{R"({"chains": [{"input": "a", "plugins": [{"path": "/x", "uid": 1}]}]})",
                "chain 1, plug-in 1: \"uid\" is not a string"},
           Case{R"({"chains": [{"input": "a", "plugins": [{"path": "/x", "settings": {"Gain": 3}}]}]})",
                "chain 1, plug-in 1: the setting of \"Gain\" is not a string"},
       }) {
    auto chains = parse_chains(c.text);
    ASSERT_FALSE(chains) << c.text;
    EXPECT_EQ(chains.error(), c.error) << c.text;
  }
}

TEST(ChainFile, AtMostThirtyOneAppsHaveChainsOfTheirOwn) {
  std::string text = R"({"chains": [{"input": "All Apps"})";
  for (int i = 1; i <= 31; ++i) text += R"(, {"input": "app)" + std::to_string(i) + "\"}";
  auto chains = parse_chains(text + "]}");
  ASSERT_TRUE(chains) << chains.error();
  EXPECT_EQ(chains->back().source, 31u);
  chains = parse_chains(text + R"(, {"input": "one too many"}]})");
  ASSERT_FALSE(chains);
  EXPECT_EQ(chains.error(), "chain 33: at most 31 apps have chains of their own");
}

}  // namespace
}  // namespace velt::app
