// A PluginAdapter around another one that lets no C++ exception out. A plug-in may throw (even
// std::bad_alloc) out of any call the adapters make into it; the guard turns that into the call's own
// failure: an Error on the main thread, false from live_process on the audio thread (the slot is then
// marked failed like any failing plug-in). The engine wraps every slot's adapter in one.
#pragma once

#include <memory>

#include "adapter.h"

namespace mosk {

std::unique_ptr<PluginAdapter> guard_exceptions(std::unique_ptr<PluginAdapter> adapter);

}  // namespace mosk
