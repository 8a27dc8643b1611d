#include "undo_history.h"

namespace velt::app {

void UndoHistory::record(std::string label, Snapshot before) {
  undo_.push_back({std::move(label), std::move(before)});
  if (undo_.size() > kMaxSteps) undo_.pop_front();
  redo_.clear();
}

std::optional<std::pair<std::string, Snapshot>> UndoHistory::undo(Snapshot current) { return take(undo_, redo_, std::move(current)); }

std::optional<std::pair<std::string, Snapshot>> UndoHistory::redo(Snapshot current) { return take(redo_, undo_, std::move(current)); }

std::optional<std::pair<std::string, Snapshot>> UndoHistory::take(std::deque<Step>& from, std::deque<Step>& to, Snapshot current) {
  if (from.empty()) return std::nullopt;
  Step step = std::move(from.back());
  from.pop_back();
  to.push_back({step.label, std::move(current)});
  return std::pair{std::move(step.label), std::move(step.snapshot)};
}

}  // namespace velt::app
