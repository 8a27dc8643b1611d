// The app state kept in the data folder between runs, in three files: chains.json (the chains with
// their plug-ins and settings), presets.json (Your Presets and the chain presets) and settings.json
// (the settings and the excluded apps). Each is written whole through a temporary file renamed over
// it. A file that cannot be read is moved aside as NAME.unreadable-TIME, never used, overwritten or
// dropped, and the rest of the state is read as usual.
#pragma once

#include "app_state.h"

#include <expected>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace velt::app {

struct LoadedState {
  AppState state;
  // One sentence for each file that could not be read, saying where it went.
  std::vector<std::string> messages;
};

class StateFiles {
 public:
  explicit StateFiles(std::filesystem::path folder) : folder_(std::move(folder)) {}

  // The kept state; a file not there yet leaves its part as a new Velt has it. A plug-in kept as
  // Loaded comes back Loading: it is loaded again.
  LoadedState load();

  // Writes every part. A file that could not be read nor moved aside is never written over.
  std::expected<void, std::string> save(const AppState& state) const;

 private:
  std::filesystem::path folder_;
  std::set<std::string> held_;  // files left in place because they could not be moved aside
};

}  // namespace velt::app
