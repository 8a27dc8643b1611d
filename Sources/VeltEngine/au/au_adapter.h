// Audio Unit bundles (.component): not hostable in this build yet.
#pragma once

#include "unloadable_adapter.h"

namespace mosk {

class AuAdapter : public UnloadableAdapter {
 public:
  AuAdapter() : UnloadableAdapter("Audio Unit plug-ins are not supported by this build.") {}
};

}  // namespace mosk
