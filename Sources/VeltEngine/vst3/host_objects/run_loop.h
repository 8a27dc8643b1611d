// The run loop a VST3 editor on Linux asks its frame for (Steinberg::Linux::IRunLoop): event handlers
// on file descriptors and timers, served on the engine's event loop. Every registration holds a
// reference to its handler until it is unregistered or the loop is cleared (at editor detach).
// Main thread only.
#pragma once

#include <memory>
#include <vector>

#include <pluginterfaces/gui/iplugview.h>

#include "platform/event_loop.h"

namespace mosk::vst3host {

class RunLoopRegistry {
 public:
  RunLoopRegistry() = default;
  ~RunLoopRegistry() { clear(); }
  RunLoopRegistry(const RunLoopRegistry&) = delete;
  RunLoopRegistry& operator=(const RunLoopRegistry&) = delete;

  Steinberg::tresult addEventHandler(Steinberg::Linux::IEventHandler* handler, Steinberg::Linux::FileDescriptor fd);
  Steinberg::tresult removeEventHandler(Steinberg::Linux::IEventHandler* handler);
  Steinberg::tresult addTimer(Steinberg::Linux::ITimerHandler* handler, Steinberg::Linux::TimerInterval milliseconds);
  Steinberg::tresult removeTimer(Steinberg::Linux::ITimerHandler* handler);
  // Removes every registration.
  void clear();

  std::size_t handlerCount() const { return watches_.size(); }
  std::size_t timerCount() const { return timers_.size(); }

  struct Watch {
    Steinberg::Linux::IEventHandler* handler;
    velt::platform::LoopSource source;
  };
  struct Timer {
    Steinberg::Linux::ITimerHandler* handler;
    velt::platform::LoopSource source;
  };

 private:
  std::vector<std::unique_ptr<Watch>> watches_;
  std::vector<std::unique_ptr<Timer>> timers_;
};

}  // namespace mosk::vst3host
