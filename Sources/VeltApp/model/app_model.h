// The app state and every change the person or the agent makes to it. Each change either happens
// whole or answers a sentence that says why not and changes nothing. Changes to chains, plug-ins and
// presets are kept for undo and redo, with the plug-ins' settings as they were; the excluded apps and
// the settings are not, and neither are parameter moves or what the engine reports (setSavedState,
// setLoadState).
//
// Plug-in ids are never given twice in a run: undo brings a plug-in back under its own id, and a new
// one always gets a new id. The model does not talk to the engine: whoever calls it carries each
// change out there (see docs/agent-ops.md).
#pragma once

#include "app_state.h"
#include "undo_history.h"

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace velt::app {

template <typename T>
using Outcome = std::expected<T, std::string>;

struct NewChain {
  Chain chain;
  bool existed = false;
};

struct PluginChange {
  std::optional<bool> bypassed;
  std::optional<int> position;  // 1 is the top, where the sound enters
};

struct ChainChange {
  std::optional<std::string> input;
  std::optional<std::string> output;
  std::optional<bool> bypassed;
};

class AppModel {
 public:
  AppModel() = default;
  explicit AppModel(AppState state) : state_(std::move(state)) {}

  const AppState& state() const { return state_; }
  const Chain* findChain(const std::string& id) const;
  const Plugin* findPlugin(std::int64_t id) const;
  // The chain holding the plug-in `id`.
  const Chain* chainOf(std::int64_t id) const;

  // Chains. The chain for an input and output that has one already is answered with existed.
  Outcome<NewChain> newChain(const std::string& input, const std::string& output);
  Outcome<Chain> changeChain(const std::string& id, const ChainChange& change);
  Outcome<void> deleteChain(const std::string& id);

  // Plug-ins. A new plug-in is Loading until the engine says (setLoadState). Position 1 is the top;
  // left out, the end.
  Outcome<Plugin> insertPlugin(const std::string& chain, const PluginSource& source, std::optional<int> position,
                               const std::string& savedState = {});
  Outcome<Plugin> changePlugin(std::int64_t id, const PluginChange& change);
  Outcome<void> removePlugin(std::int64_t id);
  // Without `chain`, a duplicate with the same settings just below; with it, a copy at that chain's
  // end, or with `move` the plug-in itself (same id) moved there. Answers the plug-in in its new place.
  Outcome<Plugin> copyPlugin(std::int64_t id, const std::optional<std::string>& chain, bool move);

  // What the engine reports: not kept for undo.
  Outcome<Plugin> setLoadState(std::int64_t id, LoadState state, const std::string& reason = {});
  Outcome<Plugin> setSavedState(std::int64_t id, const std::string& savedState);

  // A preset loaded into a plug-in (its own or one of Your Presets): its name and its settings then.
  Outcome<Plugin> presetLoaded(std::int64_t id, const std::string& preset, const std::string& savedState);
  // Your Presets of the plug-in `id`'s identity, by name.
  Outcome<std::vector<std::string>> yourPresets(std::int64_t id) const;
  // The settings of one of Your Presets, for loading it into the plug-in.
  Outcome<std::string> yourPreset(std::int64_t id, const std::string& name) const;
  // Saves the plug-in's settings as they are in the model (refresh them with setSavedState first).
  Outcome<void> saveYourPreset(std::int64_t id, const std::string& name);
  Outcome<void> deleteYourPreset(std::int64_t id, const std::string& name);

  // Chain presets, by name.
  std::vector<std::string> chainPresets() const;
  Outcome<void> saveChainPreset(const std::string& chain, const std::string& name);
  // Replaces the chain's plug-ins with the preset's, each with a new id; one that `installed` says is
  // not on this computer goes in bypassed and Failed.
  Outcome<Chain> loadChainPreset(const std::string& chain, const std::string& name,
                                 const std::function<bool(const PluginSource&)>& installed);

  // Excluded apps (sorted, each once), answered whole.
  Outcome<std::vector<std::string>> addExcludedApp(const std::string& app);
  Outcome<std::vector<std::string>> removeExcludedApp(const std::string& app);

  Outcome<void> setBufferSize(std::int64_t frames);
  void setOpenAtLogin(bool open) { state_.settings.openAtLogin = open; }

  // Undo and redo answer what they took back or did again, such as "inserting ZamCompX2".
  Outcome<std::string> undo();
  Outcome<std::string> redo();

 private:
  // Runs `edit` on a copy of the state; on success the copy becomes the state and, when `label` is
  // given, the state before goes on the undo history.
  template <typename T, typename Edit>
  Outcome<T> change(const std::optional<std::string>& label, Edit&& edit);

  AppState state_;
  UndoHistory history_;
};

}  // namespace velt::app
