// A factory with three classes of which two are audio effects; the controller class in the middle is
// shared by both.
#include "kit/plugin_kit.h"

namespace velt_test {

const BundleDescription& bundle_description() {
  static const ClassDescription classes[] = {
      {INLINE_UID(0xAB010203, 0x04050607, 0x08090A0B, 0x0C0D0E0F), "Audio Module Class", "Synth Effect",
       "Fx|Instrument|Synth", "Class Vendor", Role::component},
      {INLINE_UID(0x7E570003, 0x00000000, 0x00000000, 0x00000002), "Component Controller Class", "Shared Controller",
       "", "", Role::controller},
      {INLINE_UID(0x7E570003, 0x00000000, 0x00000000, 0x00000003), "Audio Module Class", "Spatial Effect", "Spatial",
       "", Role::component},
  };
  static const BundleDescription bundle{"Velt Test", classes, 3, add_standard_params};
  return bundle;
}

}  // namespace velt_test
