// The VST3 program catalogue read through IUnitInfo: availability, the list and entry limits, the
// program-change selector and the current program.
#include <gtest/gtest.h>

#include <pluginterfaces/vst/ivsteditcontroller.h>

#include "test_plugin.h"

namespace {

using velt_test::TestPlugin;

TEST(Vst3Programs, ReportsNoCatalogueWithoutIUnitInfoWhetherExpandedOrNot) {
  TestPlugin plugin("no_unit_info");
  plugin.probe().program_list_count = 3;
  auto adapter = plugin.load();
  for (bool expand : {false, true}) {
    const mosk::ProgramCatalog catalog = adapter->programs(expand).value();
    EXPECT_EQ(catalog.availability, mosk::Availability::UNSUPPORTED);
    EXPECT_EQ(catalog.list_count, 0u);
    EXPECT_TRUE(catalog.lists.empty());
  }
}

TEST(Vst3Programs, DescribesAListWithItsUnitSelectorCurrentProgramAndEntries) {
  TestPlugin plugin("programs");
  auto adapter = plugin.load();
  ASSERT_FALSE(adapter->live_set_parameter("12", 2.0 / 3.0).has_value());

  const mosk::ProgramCatalog catalog = adapter->programs(true).value();
  EXPECT_EQ(catalog.availability, mosk::Availability::SUPPORTED);
  EXPECT_EQ(catalog.list_count, 1u);
  ASSERT_EQ(catalog.lists.size(), 1u);
  const mosk::ProgramList& list = catalog.lists[0];
  EXPECT_EQ(list.id, "100");
  EXPECT_EQ(list.name, "List 0");
  EXPECT_EQ(list.program_count, 4);
  EXPECT_EQ(list.unit_id, "1");
  EXPECT_EQ(list.unit_name, "Unit 1");
  EXPECT_TRUE(list.has_selector);
  EXPECT_EQ(list.selector_id, "12");
  EXPECT_EQ(list.selector_name, "Program");
  EXPECT_TRUE(list.has_current);
  EXPECT_EQ(list.current_index, 2);
  EXPECT_EQ(list.current_name, "C");
  ASSERT_EQ(list.entries.size(), 4u);
  EXPECT_EQ(list.entries[3].index, 3);
  EXPECT_EQ(list.entries[3].name, "D");

  const mosk::ProgramCatalog counted = adapter->programs(false).value();
  EXPECT_EQ(counted.list_count, 1u);
  EXPECT_TRUE(counted.lists.empty());
}

// A plug-in whose controller reports a program only once its processor has it: one selected while no
// block runs is the current one all the same.
TEST(Vst3Programs, TellsAProgramSelectedBeforeTheProcessorHasIt) {
  TestPlugin plugin("programs");
  plugin.probe().values_follow_processing = true;
  auto adapter = plugin.load();
  ASSERT_FALSE(adapter->load_preset("program:12:4:2").has_value());
  const mosk::ProgramCatalog catalog = adapter->programs(true).value();
  ASSERT_EQ(catalog.lists.size(), 1u);
  EXPECT_TRUE(catalog.lists[0].has_current);
  EXPECT_EQ(catalog.lists[0].current_index, 2);
  EXPECT_EQ(catalog.lists[0].current_name, "C");
}

TEST(Vst3Programs, TellsTheCurrentProgramOnlyWhenTheSelectorStepsMatchTheProgramCount) {
  struct Case {
    std::int32_t selector_steps;
    bool has_current;
  };
  for (const Case c : {Case{7, true}, Case{8, false}}) {
    TestPlugin plugin("programs");
    velt_test::VstProbe& p = plugin.probe();
    p.programs_per_list = 8;
    p.params[3].step_count = c.selector_steps;
    p.params[3].default_normalized = 3.0 / 7.0;
    auto adapter = plugin.load();
    const mosk::ProgramList list = adapter->programs(true).value().lists.at(0);
    EXPECT_EQ(list.has_current, c.has_current) << c.selector_steps;
    if (c.has_current) {
      EXPECT_EQ(list.current_index, 3);
      EXPECT_EQ(list.current_name, "D") << "the name of program 3";
    } else {
      EXPECT_EQ(list.current_name, "");
    }
  }
}

TEST(Vst3Programs, ListsAreUnitlessWithoutAUnitThatUsesThem) {
  TestPlugin plugin("programs");
  plugin.probe().unit_count = 0;
  auto adapter = plugin.load();
  const mosk::ProgramList list = adapter->programs(true).value().lists.at(0);
  EXPECT_EQ(list.unit_id, "");
  EXPECT_FALSE(list.has_selector);
  EXPECT_FALSE(list.has_current);
}

TEST(Vst3Programs, RefusesToExpandCataloguesBeyondTheLimits) {
  struct Case {
    const char* what;
    std::int32_t lists;
    std::int32_t programs;
    std::int32_t fails_list;
    mosk::ExitCode code;
    std::string message;
  };
  const Case cases[] = {
      {"2000 lists", 2000, 1, -1, mosk::ExitCode::USAGE_ERROR,
       "VST3 program catalog contains more than 1024 lists."},
      {"two lists of 3000", 2, 3000, -1, mosk::ExitCode::USAGE_ERROR,
       "VST3 program catalog contains more than 4096 entries."},
      {"an undescribed list", 3, 2, 1, mosk::ExitCode::PLUGIN_LOAD_FAILED,
       "VST3 IUnitInfo failed to describe program list index 1."},
      {"a negative list count", -1, 0, -1, mosk::ExitCode::PLUGIN_LOAD_FAILED,
       "VST3 IUnitInfo returned a negative program-list count."},
  };
  for (const Case& c : cases) {
    TestPlugin plugin("programs");
    plugin.probe().program_list_count = c.lists;
    plugin.probe().programs_per_list = c.programs;
    plugin.probe().unit_info_fails_list = c.fails_list;
    auto adapter = plugin.load();
    const auto catalog = adapter->programs(true);
    ASSERT_FALSE(catalog.has_value()) << c.what;
    EXPECT_EQ(catalog.error().code, c.code) << c.what;
    EXPECT_EQ(catalog.error().message, c.message) << c.what;
    if (c.lists >= 0) {
      EXPECT_EQ(adapter->programs(false).value().list_count, static_cast<std::uint64_t>(c.lists));
    }
  }
}

TEST(Vst3Programs, ExpandsExactly4096EntriesAndNoMore) {
  TestPlugin plugin("programs");
  plugin.probe().program_list_count = 2;
  plugin.probe().programs_per_list = 2048;
  auto adapter = plugin.load();
  EXPECT_TRUE(adapter->programs(true).has_value());
  plugin.probe().program_count_list1 = 2049;
  EXPECT_FALSE(adapter->programs(true).has_value());
}

}  // namespace
