// A stereo effect with a second stereo output bus.
#include "kit/plugin_kit.h"

namespace velt_test {

namespace {
void defaults(VstProbe& p) {
  add_standard_params(p);
  p.audio_outputs = 2; p.output_channels[1] = 2;
}
}  // namespace

const BundleSpec& bundle_spec() {
  static const ClassSpec classes[] = {
      {INLINE_UID(0x7E570009, 0x00000000, 0x00000000, 0x00000001), "Audio Module Class", "two_outputs", "Fx", "", Role::component},
      {INLINE_UID(0x7E570009, 0x00000000, 0x00000000, 0x00000002), "Component Controller Class", "two_outputs controller", "", "",
       Role::controller},
  };
  static const BundleSpec spec{"Velt Test", classes, 2, defaults};
  return spec;
}

}  // namespace velt_test
