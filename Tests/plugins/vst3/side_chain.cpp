// A stereo effect with a stereo side-chain input bus.
#include "kit/plugin_kit.h"

namespace velt_test {

namespace {
void defaults(VstProbe& p) {
  add_standard_params(p);
  p.audio_inputs = 2; p.input_channels[1] = 2;
}
}  // namespace

const BundleDescription& bundle_description() {
  static const ClassDescription classes[] = {
      {INLINE_UID(0x7E570008, 0x00000000, 0x00000000, 0x00000001), "Audio Module Class", "side_chain", "Fx", "", Role::component},
      {INLINE_UID(0x7E570008, 0x00000000, 0x00000000, 0x00000002), "Component Controller Class", "side_chain controller", "", "",
       Role::controller},
  };
  static const BundleDescription bundle{"Velt Test", classes, 2, defaults};
  return bundle;
}

}  // namespace velt_test
