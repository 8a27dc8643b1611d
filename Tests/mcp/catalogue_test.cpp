// The tool catalogue as "tools/list" shows it.
#include "mcp_harness.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

namespace velt::mcp::testing {
namespace {

class CatalogueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const Json response = server.request({{"jsonrpc", "2.0"}, {"id", 1}, {"method", "tools/list"}});
    ASSERT_TRUE(response.contains("result")) << response.dump();
    listed = response["result"]["tools"];
    ASSERT_TRUE(listed.is_array());
  }

  const Json& tool(const std::string& name) {
    for (const Json& definition : listed)
      if (definition["name"] == name) return definition;
    static const Json none;
    return none;
  }

  TestHome home;
  McpServer server{home};
  Json listed;
};

TEST_F(CatalogueTest, ListsTheTwentyNineToolsWordForWordInCatalogueOrder) {
  std::ifstream file(VELT_MCP_TEST_DATA "/tools_list.json");
  const Json expected = Json::parse(file)["tools"];
  ASSERT_EQ(listed.size(), 29u);
  ASSERT_EQ(expected.size(), 29u);
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(listed[i], expected[i]) << "tool " << i + 1;
}

TEST_F(CatalogueTest, StatusTakesNoArgumentsAndOnlyReads) {
  const Json& status = tool("status");
  EXPECT_EQ(status["inputSchema"], (Json{{"type", "object"}, {"properties", Json::object()}, {"required", Json::array()}}));
  EXPECT_EQ(status["annotations"], (Json{{"readOnlyHint", true}}));
}

TEST_F(CatalogueTest, SetParameterHasFourPropertiesTwoRequiredAndChangesThings) {
  const Json& setParameter = tool("set_parameter");
  EXPECT_EQ(setParameter["inputSchema"]["properties"].size(), 4u);
  EXPECT_EQ(setParameter["inputSchema"]["required"], (Json{"plugin", "parameter"}));
  EXPECT_EQ(setParameter["annotations"], (Json{{"readOnlyHint", false}}));
  EXPECT_EQ(setParameter["inputSchema"]["properties"]["value"]["description"],
            "The value as the plug-in writes it: \"-3 dB\", \"500 Hz\", or one of its choices.");
}

TEST_F(CatalogueTest, ExactlyTheReadingToolsAreMarkedReadOnly) {
  std::set<std::string> readOnly;
  for (const Json& definition : listed)
    if (definition["annotations"]["readOnlyHint"] == true) readOnly.insert(definition["name"]);
  EXPECT_EQ(readOnly, (std::set<std::string>{"status", "chains", "inputs_and_outputs", "find_plugins", "presets",
                                             "chain_presets", "parameters", "excluded_apps"}));
}

TEST_F(CatalogueTest, CopyPluginTakesAPlainChainStringNotTheSharedChainId) {
  EXPECT_EQ(tool("copy_plugin")["inputSchema"]["properties"]["chain"],
            (Json{{"type", "string"}, {"description", "Another chain's id, from chains; leave out to duplicate."}}));
  EXPECT_EQ(tool("delete_chain")["inputSchema"]["properties"]["chain"],
            (Json{{"type", "string"}, {"description", "The chain's id, from chains."}}));
}

TEST_F(CatalogueTest, DefinitionsCarryNoOtherMembersOrSchemaKeywords) {
  for (const Json& definition : listed) {
    const std::string name = definition["name"];
    EXPECT_EQ(definition.size(), 4u) << name;
    EXPECT_EQ(definition["inputSchema"].size(), 3u) << name;
    EXPECT_EQ(definition["annotations"].size(), 1u) << name;
    for (const auto& [property, schema] : definition["inputSchema"]["properties"].items()) {
      EXPECT_EQ(schema.size(), 2u) << name << "." << property;
      EXPECT_TRUE(schema["type"] == "string" || schema["type"] == "number" || schema["type"] == "boolean")
          << name << "." << property;
    }
    for (const Json& required : definition["inputSchema"]["required"])
      EXPECT_TRUE(definition["inputSchema"]["properties"].contains(required)) << name << " requires " << required;
  }
}

}  // namespace
}  // namespace velt::mcp::testing
