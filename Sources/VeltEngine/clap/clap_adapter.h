// CLAP bundles (.clap): placeholder until the CLAP adapter lands.
#pragma once

#include "unloadable_adapter.h"

namespace mosk {

class ClapAdapter : public UnloadableAdapter {
 public:
  ClapAdapter() : UnloadableAdapter("CLAP plug-ins are not supported by this build.") {}
};

}  // namespace mosk
