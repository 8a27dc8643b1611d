// A PluginAdapter around another one that lets no C++ exception out. A plug-in may throw (even
// std::bad_alloc) out of any call the adapters make into it; the guard turns that into the call's own
// failure: an Error on the main thread, false from live_process on the audio thread (the slot is then
// marked failed like any failing plug-in). The engine wraps every slot's adapter in one.
#pragma once

#include <memory>

#include "adapter.h"

namespace mosk {

std::unique_ptr<PluginAdapter> guard_exceptions(std::unique_ptr<PluginAdapter> adapter);

// Main thread: runs `call`, a call into a plug-in that no adapter operation surrounds (a window hook,
// a timer, a descriptor watch, a run-loop handler, a call made for the plug-in from inside one of its
// own calls into the host). Those are reached from the event loop or the plug-in's side of the C ABI,
// which no exception may cross, so a throw ends here. False when the plug-in threw. It allocates
// nothing itself, so the guard above also uses it for the audio thread's live_reset.
template <typename Call>
bool call_shielded(Call&& call) noexcept {
  try {
    call();
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace mosk
