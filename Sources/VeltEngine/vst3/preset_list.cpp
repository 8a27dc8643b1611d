// The presets a VST3 plug-in offers: the programs of its program lists ("program:<selector id>:<program
// count>:<index>") and the .vstpreset files of its preset folders ("file:<path>"), and loading either.
// Main thread; a program preset also reaches the processor through the edit ring.
#include <cinttypes>
#include <cstdio>

#include "adapter_support/preset_helpers.h"
#include "vst3/live_processing.h"
#include "vst3/vst3_impl.h"
#include "vst3/vstpreset_file.h"
#include "platform/thread_role.h"

namespace mosk {

using namespace Steinberg;

namespace {

constexpr std::string_view kFilePrefix = "file:";

std::vector<PresetEntry> program_presets(const ProgramCatalog& catalog) {
  std::vector<PresetEntry> presets;
  for (const ProgramList& list : catalog.lists) {
    if (!list.has_selector || list.program_count < 2) continue;
    std::vector<PresetEntry> entries;
    for (const ProgramEntry& program : list.entries) {
      entries.push_back({"program:" + list.selector_id + ":" + std::to_string(list.program_count) + ":" +
                             std::to_string(program.index),
                         program.name, catalog.lists.size() >= 2 ? list.name : std::string()});
    }
    for (PresetEntry& kept : real_choices(std::move(entries))) presets.push_back(std::move(kept));
  }
  return presets;
}

}  // namespace

std::vector<PresetEntry> Vst3Adapter::presets() {
  thread_role::expect_main();
  std::vector<PresetEntry> result;
  if (auto catalog = programs(true)) result = program_presets(*catalog);
  const PluginIdentity id = identity();
  for (PresetEntry& file : preset_files(id.vendor, id.name, ".vstpreset")) result.push_back(std::move(file));
  return result;
}

std::optional<Error> Vst3Adapter::load_preset(const std::string& preset_id) {
  thread_role::expect_main();
  if (preset_id.starts_with(kFilePrefix)) {
    auto bytes = vst3host::read_preset_file(preset_id.substr(kFilePrefix.size()));
    if (!bytes) return std::move(bytes.error());
    auto state = vst3host::parse_vstpreset(*bytes);
    if (!state) return std::move(state.error());
    return restore_state(*state);
  }

  unsigned long selector = 0;
  int count = 0;
  int index = 0;
  if (std::sscanf(preset_id.c_str(), "program:%lu:%d:%d", &selector, &count, &index) == 3 && count >= 2 &&
      impl_->controller) {
    const double normalized = static_cast<double>(index) / static_cast<double>(count - 1);
    vst3live::set_parameter(*impl_, static_cast<Vst::ParamID>(selector), normalized);
    return std::nullopt;
  }
  return make_error(ExitCode::PLUGIN_STATE_FAILED, "Unknown preset.");
}

}  // namespace mosk
