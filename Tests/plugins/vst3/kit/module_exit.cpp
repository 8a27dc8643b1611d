// ModuleExit of the test plug-ins; a plug-in built without this file exports none.
#include <pluginterfaces/base/fplatform.h>

#include "test_probe.h"

extern "C" SMTG_EXPORT_SYMBOL bool ModuleExit() {
  velt_test::VstProbe& p = *velt_vst3_probe();
  ++p.module_exit_calls;
  p.step_module_exit = ++p.step_counter;
  return true;
}
