// velt-permission on a system without the privacy framework.
#include "mcp_harness.h"

#include <gtest/gtest.h>

namespace velt::mcp::testing {
namespace {

TEST(VeltPermission, PrintsUnknownAloneAndExitsWithOneWithoutThePrivacyFramework) {
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{}, std::vector<std::string>{veltPermissionProgram(), "--ignored", "argument"}}) {
    ChildProcess probe(veltPermissionProgram(), environmentWith({}), arguments);
    ASSERT_TRUE(probe.started());
    probe.closeInput();
    EXPECT_EQ(probe.readRemainingOutput(), "unknown\n");
    EXPECT_EQ(probe.readAllErrors(), "");
    EXPECT_EQ(probe.wait(), 1);
  }
}

}  // namespace
}  // namespace velt::mcp::testing
