// A processor that refuses every block.
#include "kit/plugin_kit.h"

namespace velt_test {

namespace {
void defaults(VstProbe& p) {
  add_standard_params(p);
  p.process_result = Steinberg::kResultFalse;
}
}  // namespace

const BundleDescription& bundle_description() {
  static const ClassDescription classes[] = {
      {INLINE_UID(0x7E57000B, 0x00000000, 0x00000000, 0x00000001), "Audio Module Class", "failing_process", "Fx", "", Role::component},
      {INLINE_UID(0x7E57000B, 0x00000000, 0x00000000, 0x00000002), "Component Controller Class", "failing_process controller", "", "",
       Role::controller},
  };
  static const BundleDescription bundle{"Velt Test", classes, 2, defaults};
  return bundle;
}

}  // namespace velt_test
