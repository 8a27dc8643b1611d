#include "vst3/host_objects/run_loop.h"

#include <glib-unix.h>
#include <glib.h>

#include <algorithm>

namespace mosk::vst3host {

using namespace Steinberg;

namespace {

// A handler may unregister itself (or clear everything) from inside its call, so the call holds its
// own reference and touches nothing of the registration afterwards.
gboolean on_fd(gint, GIOCondition, gpointer data) {
  auto* watch = static_cast<RunLoopRegistry::Watch*>(data);
  Linux::IEventHandler* handler = watch->handler;
  const int fd = watch->fd;
  handler->addRef();
  handler->onFDIsSet(fd);
  handler->release();
  return G_SOURCE_CONTINUE;
}

gboolean on_timer(gpointer data) {
  Linux::ITimerHandler* handler = static_cast<RunLoopRegistry::Timer*>(data)->handler;
  handler->addRef();
  handler->onTimer();
  handler->release();
  return G_SOURCE_CONTINUE;
}

template <class Entry>
void drop(std::vector<std::unique_ptr<Entry>>& entries, typename std::vector<std::unique_ptr<Entry>>::iterator it) {
  g_source_remove((*it)->source);
  auto* handler = (*it)->handler;
  entries.erase(it);
  handler->release();
}

}  // namespace

tresult RunLoopRegistry::addEventHandler(Linux::IEventHandler* handler, Linux::FileDescriptor fd) {
  if (handler == nullptr || fd < 0) return kInvalidArgument;
  auto watch = std::make_unique<Watch>(Watch{handler, fd, 0});
  watch->source = g_unix_fd_add(fd, GIOCondition(G_IO_IN | G_IO_HUP | G_IO_ERR), on_fd, watch.get());
  handler->addRef();
  watches_.push_back(std::move(watch));
  return kResultOk;
}

tresult RunLoopRegistry::removeEventHandler(Linux::IEventHandler* handler) {
  bool found = false;
  for (auto it = watches_.begin(); it != watches_.end();) {
    if ((*it)->handler != handler) {
      ++it;
      continue;
    }
    const auto index = it - watches_.begin();
    drop(watches_, it);
    it = watches_.begin() + index;
    found = true;
  }
  return found ? kResultOk : kInvalidArgument;
}

tresult RunLoopRegistry::addTimer(Linux::ITimerHandler* handler, Linux::TimerInterval milliseconds) {
  if (handler == nullptr || milliseconds == 0) return kInvalidArgument;
  auto timer = std::make_unique<Timer>(Timer{handler, 0});
  timer->source = g_timeout_add(static_cast<guint>(std::min<Linux::TimerInterval>(milliseconds, G_MAXUINT)),
                                on_timer, timer.get());
  handler->addRef();
  timers_.push_back(std::move(timer));
  return kResultOk;
}

tresult RunLoopRegistry::removeTimer(Linux::ITimerHandler* handler) {
  bool found = false;
  for (auto it = timers_.begin(); it != timers_.end();) {
    if ((*it)->handler != handler) {
      ++it;
      continue;
    }
    const auto index = it - timers_.begin();
    drop(timers_, it);
    it = timers_.begin() + index;
    found = true;
  }
  return found ? kResultOk : kInvalidArgument;
}

void RunLoopRegistry::clear() {
  while (!watches_.empty()) drop(watches_, watches_.end() - 1);
  while (!timers_.empty()) drop(timers_, timers_.end() - 1);
}

}  // namespace mosk::vst3host
