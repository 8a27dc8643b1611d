#include "model_changes.h"

#include "model_fixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace velt::app {
namespace {

using testing::TwoChains;
using Ids = std::vector<std::int64_t>;
using Names = std::vector<std::string>;

// Each change, and its undo, as the work that makes the engine follow: the undo is the same work
// the other way round.
TEST(ModelChanges, EachChangeAndItsUndoNameThePluginsAndChainsToCarryOut) {
  struct Case {
    const char* what;
    std::function<void(TwoChains&)> change;
    std::function<ModelChanges(const TwoChains&)> expected;
  };
  const std::vector<Case> cases = {
      {"delete a chain", [](TwoChains& f) { ASSERT_TRUE(f.model.deleteChain(f.browser)); },
       [](const TwoChains& f) { ModelChanges c; c.removed = {f.comp, f.eq}; c.chains = {f.browser}; return c; }},
      {"bypass", [](TwoChains& f) { ASSERT_TRUE(f.model.changePlugin(f.eq, {.bypassed = true, .position = std::nullopt})); },
       [](const TwoChains& f) { ModelChanges c; c.switched = {f.eq}; return c; }},
      {"move up", [](TwoChains& f) { ASSERT_TRUE(f.model.changePlugin(f.eq, {.bypassed = std::nullopt, .position = 1})); },
       [](const TwoChains&) { ModelChanges c; c.reordered = true; return c; }},
      {"move to another chain", [](TwoChains& f) { ASSERT_TRUE(f.model.copyPlugin(f.comp, f.all, true)); },
       [](const TwoChains& f) { ModelChanges c; c.moved = {f.comp}; c.reordered = true; return c; }},
      {"preset loaded", [](TwoChains& f) { ASSERT_TRUE(f.model.presetLoaded(f.comp, "Soft", "c29mdA==")); },
       [](const TwoChains& f) { ModelChanges c; c.restored = {f.comp}; return c; }},
      {"chain bypassed",
       [](TwoChains& f) { ASSERT_TRUE(f.model.changeChain(f.all, {.input = std::nullopt, .output = std::nullopt, .bypassed = true})); },
       [](const TwoChains& f) { ModelChanges c; c.chains = {f.all}; return c; }},
  };
  for (const Case& c : cases) {
    TwoChains f;
    const AppState before = f.model.state();
    c.change(f);
    const AppState after = f.model.state();
    EXPECT_EQ(model_changes(before, after), c.expected(f)) << c.what;
    ASSERT_TRUE(f.model.undo()) << c.what;
    ModelChanges back = c.expected(f);
    std::swap(back.removed, back.added);
    EXPECT_EQ(model_changes(after, f.model.state()), back) << c.what;
    EXPECT_TRUE(model_changes(before, f.model.state()).empty()) << c.what;
  }
}

TEST(ModelChanges, AChainPresetLoadedReplacesEveryPluginOfTheChain) {
  TwoChains f;
  ASSERT_TRUE(f.model.saveChainPreset(f.browser, "Voice"));
  const AppState before = f.model.state();
  const auto chain = f.model.loadChainPreset(f.browser, "Voice", [](const PluginSource&) { return true; });
  ASSERT_TRUE(chain);
  const ModelChanges changes = model_changes(before, f.model.state());
  EXPECT_EQ(changes.removed, (Ids{f.comp, f.eq}));
  EXPECT_EQ(changes.added, (Ids{chain->plugins[0].id, chain->plugins[1].id}));
  EXPECT_TRUE(changes.chains.empty());
}

}  // namespace
}  // namespace velt::app
