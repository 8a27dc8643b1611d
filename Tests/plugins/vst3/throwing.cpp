// A pass-through effect that throws a C++ exception out of the call THROW_IN names (a ThrowIn value).
#include "kit/plugin_kit.h"

namespace velt_test {

namespace {
void defaults(VstProbe& p) {
  add_standard_params(p);
  p.throw_in = THROW_IN;
}
}  // namespace

const BundleDescription& bundle_description() {
  static const ClassDescription classes[] = {
      {INLINE_UID(0x7E570010, 0x00000000, 0x00000000, THROW_IN), "Audio Module Class", "throwing", "Fx", "", Role::component},
      {INLINE_UID(0x7E570011, 0x00000000, 0x00000000, THROW_IN), "Component Controller Class", "throwing controller", "", "",
       Role::controller},
  };
  static const BundleDescription bundle{"Velt Test", classes, 2, defaults};
  return bundle;
}

}  // namespace velt_test
