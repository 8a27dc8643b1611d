#include "vst3/host_objects/run_loop.h"

#include <algorithm>

#include "exception_guard.h"

namespace mosk::vst3host {

using namespace Steinberg;

namespace {

// A handler may unregister itself (or clear everything) from inside its call, so the call holds its
// own reference and touches nothing of the registration afterwards. What the handler throws ends here:
// it would otherwise unwind through the event loop.
template <class Handler, class Call>
void call_held(Handler* handler, Call call) {
  handler->addRef();
  mosk::call_shielded([&] { call(handler); });
  handler->release();
}

// Removes every entry of `handler`; the entry's source stops with it. False when there was none.
template <class Entry, class Handler>
bool remove_all(std::vector<std::unique_ptr<Entry>>& entries, Handler* handler) {
  std::vector<std::unique_ptr<Entry>> removed;
  for (auto& entry : entries)
    if (entry->handler == handler) removed.push_back(std::move(entry));
  std::erase(entries, nullptr);
  for (auto& entry : removed) {
    entry->source.remove();
    entry->handler->release();
  }
  return !removed.empty();
}

}  // namespace

tresult RunLoopRegistry::addEventHandler(Linux::IEventHandler* handler, Linux::FileDescriptor fd) {
  if (handler == nullptr || fd < 0) return kInvalidArgument;
  handler->addRef();
  auto source = velt::platform::watch_fd(
      fd, velt::platform::kIoRead,
      [handler, fd](unsigned) { call_held(handler, [fd](Linux::IEventHandler* h) { h->onFDIsSet(fd); }); },
      velt::platform::SourcePriority::kPlugin);
  watches_.push_back(std::make_unique<Watch>(Watch{handler, std::move(source)}));
  return kResultOk;
}

tresult RunLoopRegistry::removeEventHandler(Linux::IEventHandler* handler) {
  return remove_all(watches_, handler) ? kResultOk : kInvalidArgument;
}

tresult RunLoopRegistry::addTimer(Linux::ITimerHandler* handler, Linux::TimerInterval milliseconds) {
  if (handler == nullptr || milliseconds == 0) return kInvalidArgument;
  handler->addRef();
  const auto interval = std::chrono::milliseconds(std::min<Linux::TimerInterval>(milliseconds, 1u << 30));
  auto source = velt::platform::add_timer(
      interval, [handler] { call_held(handler, [](Linux::ITimerHandler* h) { h->onTimer(); }); },
      velt::platform::SourcePriority::kPlugin);
  timers_.push_back(std::make_unique<Timer>(Timer{handler, std::move(source)}));
  return kResultOk;
}

tresult RunLoopRegistry::removeTimer(Linux::ITimerHandler* handler) {
  return remove_all(timers_, handler) ? kResultOk : kInvalidArgument;
}

void RunLoopRegistry::clear() {
  auto watches = std::move(watches_);
  auto timers = std::move(timers_);
  watches_.clear();
  timers_.clear();
  for (auto& watch : watches) {
    watch->source.remove();
    watch->handler->release();
  }
  for (auto& timer : timers) {
    timer->source.remove();
    timer->handler->release();
  }
}

}  // namespace mosk::vst3host
