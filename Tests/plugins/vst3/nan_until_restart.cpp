// An effect whose output is not-a-number until its processing is restarted (setProcessing off and on
// again), as a plug-in whose filters a non-finite value poisoned.
#include "kit/plugin_kit.h"

namespace velt_test {

namespace {
void defaults(VstProbe& p) {
  add_standard_params(p);
  p.nan_until_restart = true;
}
}  // namespace

const BundleDescription& bundle_description() {
  static const ClassDescription classes[] = {
      {INLINE_UID(0x7E570012, 0x00000000, 0x00000000, 0x00000001), "Audio Module Class", "nan_until_restart", "Fx", "", Role::component},
      {INLINE_UID(0x7E570012, 0x00000000, 0x00000000, 0x00000002), "Component Controller Class", "nan_until_restart controller", "", "",
       Role::controller},
  };
  static const BundleDescription bundle{"Velt Test", classes, 2, defaults};
  return bundle;
}

}  // namespace velt_test
