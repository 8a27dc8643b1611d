// A module whose ModuleEntry returns false.
#include "kit/plugin_kit.h"

namespace velt_test {

namespace {
void defaults(VstProbe& p) {
  add_standard_params(p);
  p.module_entry_result = false;
}
}  // namespace

const BundleDescription& bundle_description() {
  static const ClassDescription classes[] = {
      {INLINE_UID(0x7E570006, 0x00000000, 0x00000000, 0x00000001), "Audio Module Class", "entry_false", "Fx", "", Role::component},
      {INLINE_UID(0x7E570006, 0x00000000, 0x00000000, 0x00000002), "Component Controller Class", "entry_false controller", "", "",
       Role::controller},
  };
  static const BundleDescription bundle{"Velt Test", classes, 2, defaults};
  return bundle;
}

}  // namespace velt_test
