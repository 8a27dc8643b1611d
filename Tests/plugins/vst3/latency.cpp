// An effect that reports 480 samples of latency and can announce a latency change.
#include "kit/plugin_kit.h"

namespace velt_test {

namespace {
void defaults(VstProbe& p) {
  add_standard_params(p);
  p.latency_samples = 480;
}
}  // namespace

const BundleDescription& bundle_description() {
  static const ClassDescription classes[] = {
      {INLINE_UID(0x7E57000A, 0x00000000, 0x00000000, 0x00000001), "Audio Module Class", "latency", "Fx", "", Role::component},
      {INLINE_UID(0x7E57000A, 0x00000000, 0x00000000, 0x00000002), "Component Controller Class", "latency controller", "", "",
       Role::controller},
  };
  static const BundleDescription bundle{"Velt Test", classes, 2, defaults};
  return bundle;
}

}  // namespace velt_test
