// A mono effect: one channel in, one out, and it keeps that layout when the host asks for stereo. Its
// three parameters and their state are the test effect's.
#include "kit/plugin_kit.h"

namespace velt_test {

namespace {
void defaults(VstProbe& p) {
  add_standard_params(p);
  p.input_channels[0] = 1;
  p.output_channels[0] = 1;
  p.accepts_arrangements = false;
}
}  // namespace

const BundleDescription& bundle_description() {
  static const ClassDescription classes[] = {
      {INLINE_UID(0x7E570030, 0x00000000, 0x00000000, 0x00000001), "Audio Module Class", "Mono Effect", "Fx", "",
       Role::component},
      {INLINE_UID(0x7E570030, 0x00000000, 0x00000000, 0x00000002), "Component Controller Class",
       "Mono Effect Controller", "", "", Role::controller},
  };
  static const BundleDescription bundle{"Velt Test", classes, 2, defaults};
  return bundle;
}

}  // namespace velt_test
