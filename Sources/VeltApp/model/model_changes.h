// What differs between two app states, as the work that makes the engine and the audio routing
// follow: after undo, redo or a chain preset loaded, whoever runs the engine takes the state before
// and the state after and carries out each list.
#pragma once

#include "app_state.h"

#include <cstdint>
#include <string>
#include <vector>

namespace velt::app {

struct ModelChanges {
  std::vector<std::int64_t> removed;   // plug-ins gone: take them out of the engine
  std::vector<std::int64_t> added;     // plug-ins new to the engine: load them with their saved settings
  std::vector<std::int64_t> restored;  // plug-ins kept whose saved settings differ: restore those
  std::vector<std::int64_t> switched;  // plug-ins kept whose bypass differs
  std::vector<std::int64_t> moved;     // plug-ins kept that are in another chain now
  bool reordered = false;              // the order of the plug-ins kept differs, in some chain
  // Chains made, deleted, or with another input, output or bypass: their routing changes.
  std::vector<std::string> chains;

  bool operator==(const ModelChanges&) const = default;
  bool empty() const {
    return removed.empty() && added.empty() && restored.empty() && switched.empty() && moved.empty() && !reordered && chains.empty();
  }
};

ModelChanges model_changes(const AppState& before, const AppState& after);

}  // namespace velt::app
