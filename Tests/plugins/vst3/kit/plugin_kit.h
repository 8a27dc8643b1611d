// Shared body of the VST3 test plug-ins. Each test plug-in is one small source file that describes its
// factory (the classes, their categories and roles) and its default behaviour knobs; the kit provides
// the factory, a component, an edit controller (optionally with IUnitInfo), the single-object form, the
// module entry points and the probe of test_probe.h. ModuleExit lives in module_exit.cpp so that a
// plug-in can leave it out.
#pragma once

#include <pluginterfaces/base/funknown.h>

namespace Steinberg {
class IPlugView;
}

#include "test_probe.h"

namespace velt_test {

enum class Role {
  component,      // IComponent + IAudioProcessor + IConnectionPoint; names the controller class
  controller,     // IEditController (+ IUnitInfo) + IConnectionPoint
  single_object,  // component and controller in one object
  other,          // listed by the factory but never created
};

struct ClassDescription {
  Steinberg::TUID cid;
  const char* category;
  const char* name;
  const char* sub_categories;
  const char* vendor;  // the class's own vendor; "" falls back to the factory's
  Role role;
};

struct BundleDescription {
  const char* factory_vendor;
  const ClassDescription* classes;
  int class_count;
  void (*defaults)(VstProbe& probe);  // may be null
  // The controller's createView; null: the controller has no view.
  Steinberg::IPlugView* (*create_view)(const char* name) = nullptr;
};

// Defined once by each test plug-in.
const BundleDescription& bundle_description();

// The parameter set most plug-ins share: Gain (id 0, continuous), Mode (id 1, 3 steps over 0..2),
// Bypass (id 2, 1 step). All automatable.
void add_standard_params(VstProbe& probe);

}  // namespace velt_test
