// What velt-drive check holds one plug-in to: each step a host meets, in an engine of its own. The
// scan worker lists it; it loads; its parameters are listed; one is set and read back; its state is
// saved and restored in a fresh engine, where every parameter must read as before; the test signal
// goes through it with finite output that is not silent; its editor opens and draws (with a display);
// and its engine ends cleanly once the plug-in is released.
#pragma once

#include <string>
#include <vector>

#include "chain_session.h"

namespace velt::drive {

struct CheckStep {
  enum class Result { Held, Failed, Skipped };
  std::string name;  // "scan", "load", "params", "set", "state", "audio", "editor", "unload"
  Result result = Result::Held;
  std::string detail;  // what held ("12 parameters"), the exact failure, or why it was skipped
};

struct PluginCheck {
  PluginRef plugin;
  std::string name;  // as the engine reported it; the path's file name when it did not load
  std::string format;
  std::vector<CheckStep> steps;
  bool failed() const;
};

// The step names in the order they run.
const std::vector<std::string>& check_step_names();

// Checks `plugin` with the engine at `engine_path`; `listed` says whether the scan worker listed it.
PluginCheck check_plugin(const std::string& engine_path, const PluginRef& plugin, const CheckStep& listed);

}  // namespace velt::drive
