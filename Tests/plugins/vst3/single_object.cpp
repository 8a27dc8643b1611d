// A plug-in whose component is its own edit controller.
#include "kit/plugin_kit.h"

namespace velt_test {

const BundleSpec& bundle_spec() {
  static const ClassSpec classes[] = {
      {INLINE_UID(0x7E570004, 0x00000000, 0x00000000, 0x00000001), "Audio Module Class", "Single Object", "Fx",
       "", Role::single_object},
  };
  static const BundleSpec spec{"Velt Test", classes, 1, add_standard_params};
  return spec;
}

}  // namespace velt_test
