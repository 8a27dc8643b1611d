// A plug-in with one program list of four programs (A, B, C, D) used by unit 1, selected through the
// program-change parameter 12 of that unit.
#include <pluginterfaces/vst/ivsteditcontroller.h>

#include "kit/plugin_kit.h"

namespace velt_test {

namespace {
void defaults(VstProbe& p) {
  using Steinberg::Vst::ParameterInfo;
  add_standard_params(p);
  p.params[p.param_count++] = {12, "Program", "", 3, 0.0, 0.0, 3.0,
                               ParameterInfo::kCanAutomate | ParameterInfo::kIsList | ParameterInfo::kIsProgramChange,
                               1, false};
  p.program_list_count = 1;
  p.programs_per_list = 4;
  p.unit_count = 1;
  const char* names[] = {"A", "B", "C", "D"};
  for (int i = 0; i < 4; ++i) copy_text(p.program_names[i], 16, names[i]);
}
}  // namespace

const BundleDescription& bundle_description() {
  static const ClassDescription classes[] = {
      {INLINE_UID(0x7E57000D, 0x00000000, 0x00000000, 0x00000001), "Audio Module Class", "Programs", "Fx", "",
       Role::component},
      {INLINE_UID(0x7E57000D, 0x00000000, 0x00000000, 0x00000002), "Component Controller Class", "Programs controller",
       "", "", Role::controller},
  };
  static const BundleDescription bundle{"Velt Test", classes, 2, defaults};
  return bundle;
}

}  // namespace velt_test
