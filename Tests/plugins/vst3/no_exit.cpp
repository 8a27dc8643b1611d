// A module that exports no ModuleExit.
#include "kit/plugin_kit.h"

namespace velt_test {

namespace {
void defaults(VstProbe& p) {
  add_standard_params(p);
  
}
}  // namespace

const BundleDescription& bundle_description() {
  static const ClassDescription classes[] = {
      {INLINE_UID(0x7E570007, 0x00000000, 0x00000000, 0x00000001), "Audio Module Class", "no_exit", "Fx", "", Role::component},
      {INLINE_UID(0x7E570007, 0x00000000, 0x00000000, 0x00000002), "Component Controller Class", "no_exit controller", "", "",
       Role::controller},
  };
  static const BundleDescription bundle{"Velt Test", classes, 2, defaults};
  return bundle;
}

}  // namespace velt_test
