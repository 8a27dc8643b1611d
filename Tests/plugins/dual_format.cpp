// One module file serving two formats, as some real plug-ins ship: it exports the CLAP entry (the entry
// contract pass-through of clap/entry_contract.cpp) and the VST3 entry points and factory (the test
// effect's kit). Installed as the bundle dual_format.vst3 and as dual_format.clap, a link to the
// bundle's module file.
//
// The VST3 side holds the host to its entry's contract as the CLAP side does: ModuleExit only after
// ModuleEntry, and when the module is unloaded (or the process ends) every entry of each format was
// left again, and no component was made without ModuleEntry. Any other order ends the process with a
// message on standard error, as a plug-in whose factory needs the state its entry sets up would crash.
#include <cstdio>
#include <cstdlib>

#include "kit/plugin_kit.h"

extern "C" int velt_entry_inits();
extern "C" int velt_entry_deinits();

namespace velt_test {

const BundleDescription& bundle_description() {
  static const ClassDescription classes[] = {
      {INLINE_UID(0x7E570040, 0x00000000, 0x00000000, 0x00000001), "Audio Module Class", "Dual Format", "Fx", "",
       Role::component},
      {INLINE_UID(0x7E570040, 0x00000000, 0x00000000, 0x00000002), "Component Controller Class",
       "Dual Format Controller", "", "", Role::controller},
  };
  static const BundleDescription bundle{"Velt Test", classes, 2, add_standard_params};
  return bundle;
}

}  // namespace velt_test

namespace {

[[noreturn]] void broken_contract(const char* what) {
  std::fprintf(stderr, "dual_format: %s\n", what);
  std::abort();
}

struct ContractAtUnload {
  ~ContractAtUnload() {
    const velt_test::VstProbe& p = *velt_vst3_probe();
    if (p.component_initialize_calls > 0 && p.module_entry_calls == 0)
      broken_contract("a VST3 component was made without ModuleEntry()");
    if (p.module_entry_calls != p.module_exit_calls) broken_contract("unloaded without ModuleExit()");
    if (velt_entry_inits() != velt_entry_deinits()) broken_contract("unloaded without clap_entry.deinit()");
  }
} g_contract_at_unload;

}  // namespace

extern "C" SMTG_EXPORT_SYMBOL bool ModuleExit() {
  velt_test::VstProbe& p = *velt_vst3_probe();
  if (p.module_exit_calls >= p.module_entry_calls) broken_contract("ModuleExit() called without ModuleEntry()");
  ++p.module_exit_calls;
  return true;
}
