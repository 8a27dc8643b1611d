// A module that exports no ModuleExit.
#include "kit/plugin_kit.h"

namespace velt_test {

namespace {
void defaults(VstProbe& p) {
  add_standard_params(p);
  
}
}  // namespace

const BundleSpec& bundle_spec() {
  static const ClassSpec classes[] = {
      {INLINE_UID(0x7E570007, 0x00000000, 0x00000000, 0x00000001), "Audio Module Class", "no_exit", "Fx", "", Role::component},
      {INLINE_UID(0x7E570007, 0x00000000, 0x00000000, 0x00000002), "Component Controller Class", "no_exit controller", "", "",
       Role::controller},
  };
  static const BundleSpec spec{"Velt Test", classes, 2, defaults};
  return spec;
}

}  // namespace velt_test
