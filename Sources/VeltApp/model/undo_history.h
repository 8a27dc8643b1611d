// The undo and redo stacks: whole snapshots of the chains and presets, each with what the change was
// called. A snapshot holds the plug-ins' settings as they were, so undo gives them back too.
#pragma once

#include "app_state.h"

#include <cstddef>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace velt::app {

// The part of the state undo brings back.
struct Snapshot {
  std::vector<Chain> chains;
  std::map<std::string, std::map<std::string, std::string>> yourPresets;
  std::map<std::string, std::vector<PresetPlugin>> chainPresets;

  static Snapshot of(const AppState& state) { return {state.chains, state.yourPresets, state.chainPresets}; }
  void applyTo(AppState& state) const {
    state.chains = chains;
    state.yourPresets = yourPresets;
    state.chainPresets = chainPresets;
  }
};

class UndoHistory {
 public:
  // The oldest steps are forgotten past this many.
  static constexpr std::size_t kMaxSteps = 100;

  // A change was made: `before` is the state it changed; the redo stack is emptied.
  void record(std::string label, Snapshot before);
  // Takes the last change back: `current` goes on the redo stack and the snapshot to restore comes
  // back with its label; nothing when there is nothing to undo.
  std::optional<std::pair<std::string, Snapshot>> undo(Snapshot current);
  std::optional<std::pair<std::string, Snapshot>> redo(Snapshot current);

 private:
  struct Step {
    std::string label;
    Snapshot snapshot;
  };
  // Takes the last step of `from`, leaving `current` in its place on `to`.
  static std::optional<std::pair<std::string, Snapshot>> take(std::deque<Step>& from, std::deque<Step>& to, Snapshot current);

  std::deque<Step> undo_;
  std::deque<Step> redo_;
};

}  // namespace velt::app
