#include "model_changes.h"

#include <map>

namespace velt::app {
namespace {

struct Place {
  const Chain* chain;
  const Plugin* plugin;
};

std::map<std::int64_t, Place> places(const AppState& state) {
  std::map<std::int64_t, Place> found;
  for (const Chain& chain : state.chains)
    for (const Plugin& plugin : chain.plugins) found.emplace(plugin.id, Place{&chain, &plugin});
  return found;
}

// The ids of `chain`'s plug-ins that `other` holds too, in order.
std::vector<std::int64_t> kept_order(const Chain& chain, const std::map<std::int64_t, Place>& other) {
  std::vector<std::int64_t> ids;
  for (const Plugin& plugin : chain.plugins)
    if (other.contains(plugin.id)) ids.push_back(plugin.id);
  return ids;
}

}  // namespace

ModelChanges model_changes(const AppState& before, const AppState& after) {
  ModelChanges changes;
  const auto was = places(before);
  const auto is = places(after);
  for (const auto& [id, place] : was)
    if (!is.contains(id)) changes.removed.push_back(id);
  for (const auto& [id, place] : is) {
    const auto old = was.find(id);
    if (old == was.end()) {
      changes.added.push_back(id);
      continue;
    }
    if (old->second.plugin->savedState != place.plugin->savedState) changes.restored.push_back(id);
    if (old->second.plugin->bypassed != place.plugin->bypassed) changes.switched.push_back(id);
    if (old->second.chain->id != place.chain->id) changes.moved.push_back(id);
  }

  std::map<std::string, const Chain*> oldChains;
  for (const Chain& chain : before.chains) oldChains.emplace(chain.id, &chain);
  for (const Chain& chain : after.chains) {
    const auto old = oldChains.find(chain.id);
    if (old == oldChains.end()) {
      changes.chains.push_back(chain.id);
      continue;
    }
    const Chain& was_chain = *old->second;
    if (was_chain.input != chain.input || was_chain.output != chain.output || was_chain.bypassed != chain.bypassed)
      changes.chains.push_back(chain.id);
    if (kept_order(was_chain, is) != kept_order(chain, was)) changes.reordered = true;
    oldChains.erase(old);
  }
  for (const auto& [id, chain] : oldChains) changes.chains.push_back(id);
  return changes;
}

}  // namespace velt::app
