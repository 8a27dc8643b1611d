// VST3 bundles (.vst3): not hostable in this build yet.
#pragma once

#include "unloadable_adapter.h"

namespace mosk {

class Vst3Adapter : public UnloadableAdapter {
 public:
  Vst3Adapter() : UnloadableAdapter("VST3 plug-ins are not supported by this build.") {}
};

}  // namespace mosk
