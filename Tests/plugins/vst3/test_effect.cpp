// The general test effect: a component and a separate controller, stereo in and out, three parameters.
// Tests shape it further through the probe's knobs.
#include "kit/plugin_kit.h"

namespace velt_test {

const BundleDescription& bundle_description() {
  static const ClassDescription classes[] = {
      {INLINE_UID(0x7E570001, 0x00000000, 0x00000000, 0x00000001), "Audio Module Class", "Test Effect", "Fx|Delay",
       "", Role::component},
      {INLINE_UID(0x7E570001, 0x00000000, 0x00000000, 0x00000002), "Component Controller Class",
       "Test Effect Controller", "", "", Role::controller},
  };
  static const BundleDescription bundle{"Velt Test", classes, 2, add_standard_params};
  return bundle;
}

}  // namespace velt_test
