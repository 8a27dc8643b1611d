// A module whose factory lists no audio-effect class, only a controller class.
#include "kit/plugin_kit.h"

namespace velt_test {

const BundleDescription& bundle_description() {
  static const ClassDescription classes[] = {
      {INLINE_UID(0x7E57000E, 0x00000000, 0x00000000, 0x00000002), "Component Controller Class", "Lonely controller",
       "", "", Role::controller},
  };
  static const BundleDescription bundle{"Velt Test", classes, 1, add_standard_params};
  return bundle;
}

}  // namespace velt_test
