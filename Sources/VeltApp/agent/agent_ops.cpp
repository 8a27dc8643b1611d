#include "agent_ops.h"

namespace velt::agent {
namespace {

ArgSpec required(std::string name, ArgType type) { return {std::move(name), type, true}; }
ArgSpec optional(std::string name, ArgType type) { return {std::move(name), type, false}; }

constexpr ArgType kText = ArgType::String;
constexpr ArgType kWhole = ArgType::WholeNumber;
constexpr ArgType kFlag = ArgType::Boolean;

}  // namespace

OpTable agent_op_table() {
  const std::vector<OpSpec> ops = {
      {"status", {}, {}},
      {"chains", {}, {}},
      {"inputs_and_outputs", {}, {}},
      {"find_plugins", {optional("search", kText)}, {}},
      {"new_chain", {required("input", kText), required("output", kText)}, {}},
      {"change_chain", {required("chain", kText), optional("input", kText), optional("output", kText), optional("bypassed", kFlag)}, {}},
      {"delete_chain", {required("chain", kText)}, {}},
      {"insert_plugin",
       {required("chain", kText), required("name", kText), optional("position", kWhole), optional("format", kText),
        optional("openWindow", kFlag)},
       {}},
      {"change_plugin", {required("plugin", kWhole), optional("bypassed", kFlag), optional("position", kWhole), optional("window", kText)}, {}},
      {"remove_plugin", {required("plugin", kWhole)}, {}},
      {"copy_plugin", {required("plugin", kWhole), optional("chain", kText), optional("move", kFlag)}, {}},
      {"presets", {required("plugin", kWhole)}, {}},
      {"load_preset", {required("plugin", kWhole), required("preset", kText), optional("folder", kText)}, {}},
      {"save_preset", {required("plugin", kWhole), required("name", kText)}, {}},
      {"delete_preset", {required("plugin", kWhole), required("name", kText)}, {}},
      {"chain_presets", {}, {}},
      {"save_chain_preset", {required("chain", kText), required("name", kText)}, {}},
      {"load_chain_preset", {required("chain", kText), required("preset", kText)}, {}},
      {"parameters", {required("plugin", kWhole), optional("search", kText)}, {}},
      {"set_parameter",
       {required("plugin", kWhole), required("parameter", kText), optional("value", kText), optional("normalized", ArgType::Number)},
       {}},
      {"buffer_size", {required("frames", kWhole)}, {}},
      {"open_at_login", {required("open", kFlag)}, {}},
      {"excluded_apps", {}, {}},
      {"add_excluded_app", {required("app", kText)}, {}},
      {"remove_excluded_app", {required("app", kText)}, {}},
      {"undo", {}, {}},
      {"redo", {}, {}},
      {"quit_velt", {}, {}},
  };
  OpTable table;
  for (const OpSpec& op : ops) table.add(op);
  return table;
}

}  // namespace velt::agent
