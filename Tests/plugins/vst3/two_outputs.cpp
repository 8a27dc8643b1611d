// A stereo effect with a second stereo output bus.
#include "kit/plugin_kit.h"

namespace velt_test {

namespace {
void defaults(VstProbe& p) {
  add_standard_params(p);
  p.audio_outputs = 2; p.output_channels[1] = 2;
}
}  // namespace

const BundleDescription& bundle_description() {
  static const ClassDescription classes[] = {
      {INLINE_UID(0x7E570009, 0x00000000, 0x00000000, 0x00000001), "Audio Module Class", "two_outputs", "Fx", "", Role::component},
      {INLINE_UID(0x7E570009, 0x00000000, 0x00000000, 0x00000002), "Component Controller Class", "two_outputs controller", "", "",
       Role::controller},
  };
  static const BundleDescription bundle{"Velt Test", classes, 2, defaults};
  return bundle;
}

}  // namespace velt_test
