// One effect class for the scanner's tests, in variants:
//   SCAN_TROUBLE=n  GetPluginFactory first acts out a ScanTrouble (scan_trouble.h); the class is
//                   "Scan Trouble"
//   SCAN_ODD_NAME   the class is named with a tab and a line feed, its vendor holds a carriage return
#include "kit/plugin_kit.h"

namespace velt_test {

namespace {
void defaults(VstProbe& p) {
  add_standard_params(p);
#ifdef SCAN_TROUBLE
  p.factory_trouble = SCAN_TROUBLE;
#endif
}

#ifdef SCAN_ODD_NAME
constexpr const char* kName = "Odd\tName\nHere";
constexpr const char* kVendor = "Velt\rTests";
#else
constexpr const char* kName = "Scan Trouble";
constexpr const char* kVendor = "";
#endif
}  // namespace

const BundleDescription& bundle_description() {
  static const ClassDescription classes[] = {
      {INLINE_UID(0x7E570020, 0x00000000, 0x00000000, 0x00000001), "Audio Module Class", kName, "Fx", kVendor,
       Role::component},
      {INLINE_UID(0x7E570020, 0x00000000, 0x00000000, 0x00000002), "Component Controller Class", "scan controller", "",
       "", Role::controller},
  };
  static const BundleDescription bundle{"Velt Test", classes, 2, defaults};
  return bundle;
}

}  // namespace velt_test
