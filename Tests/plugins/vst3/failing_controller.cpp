// A controller whose initialize fails; the component is not its own controller.
#include "kit/plugin_kit.h"

namespace velt_test {

namespace {
void defaults(VstProbe& p) {
  add_standard_params(p);
  p.controller_initialize_fails = true;
}
}  // namespace

const BundleDescription& bundle_description() {
  static const ClassDescription classes[] = {
      {INLINE_UID(0x7E570005, 0x00000000, 0x00000000, 0x00000001), "Audio Module Class", "failing_controller", "Fx", "", Role::component},
      {INLINE_UID(0x7E570005, 0x00000000, 0x00000000, 0x00000002), "Component Controller Class", "failing_controller controller", "", "",
       Role::controller},
  };
  static const BundleDescription bundle{"Velt Test", classes, 2, defaults};
  return bundle;
}

}  // namespace velt_test
