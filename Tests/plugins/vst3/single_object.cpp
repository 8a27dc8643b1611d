// A plug-in whose component is its own edit controller.
#include "kit/plugin_kit.h"

namespace velt_test {

const BundleDescription& bundle_description() {
  static const ClassDescription classes[] = {
      {INLINE_UID(0x7E570004, 0x00000000, 0x00000000, 0x00000001), "Audio Module Class", "Single Object", "Fx",
       "", Role::single_object},
  };
  static const BundleDescription bundle{"Velt Test", classes, 1, add_standard_params};
  return bundle;
}

}  // namespace velt_test
