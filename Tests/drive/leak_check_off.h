#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace velt::drive::testing {

// Real plug-ins keep allocations past their unload (the reverb), or leave threads and mappings behind
// their editors that the leak checker's thread walk cannot read at exit (it fails with "Tracer caught
// signal 11"); either way a sanitizer build's leak check would fail the engine's exit although nothing
// of ours leaked. While one lives, the engines started skip that check (the address and undefined
// behaviour checks stay); plain builds ignore it.
class LeakCheckOffForEngines {
 public:
  LeakCheckOffForEngines() {
    const char* options = std::getenv("ASAN_OPTIONS");
    saved_ = options ? std::optional<std::string>(options) : std::nullopt;
    setenv("ASAN_OPTIONS", (saved_.value_or("") + ":detect_leaks=0").c_str(), 1);
  }
  ~LeakCheckOffForEngines() {
    if (saved_) setenv("ASAN_OPTIONS", saved_->c_str(), 1);
    else unsetenv("ASAN_OPTIONS");
  }

 private:
  std::optional<std::string> saved_;
};

}  // namespace velt::drive::testing
