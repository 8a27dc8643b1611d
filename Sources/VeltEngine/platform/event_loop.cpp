#include "platform/event_loop.h"

#include <glib-unix.h>
#include <glib.h>

#include <algorithm>
#include <deque>
#include <mutex>
#include <utility>

namespace velt::platform {

// GLib holds the callback's data (and so the closure) for the whole of a dispatch, and calls the
// destroy notify only afterwards: a callback that removes its own source keeps running safely.
template <class Closure>
void delete_closure(gpointer closure) {
  delete static_cast<Closure*>(closure);
}

LoopSource attach_source(GSource* source, SourcePriority priority) {
  // The toolkit draws and lays out windows at G_PRIORITY_HIGH_IDLE + 20; a plug-in's own work waits
  // below it.
  g_source_set_priority(source, priority == SourcePriority::kEngine ? G_PRIORITY_DEFAULT : G_PRIORITY_DEFAULT_IDLE);
  g_source_attach(source, nullptr);
  return LoopSource(source);
}

namespace {

GIOCondition condition_from_flags(unsigned flags) {
  unsigned condition = G_IO_ERR | G_IO_HUP;
  if (flags & kIoRead) condition |= G_IO_IN | G_IO_PRI;
  if (flags & kIoWrite) condition |= G_IO_OUT;
  return static_cast<GIOCondition>(condition);
}

unsigned flags_from_condition(GIOCondition condition) {
  unsigned flags = 0;
  if (condition & (G_IO_IN | G_IO_PRI)) flags |= kIoRead;
  if (condition & G_IO_OUT) flags |= kIoWrite;
  if (condition & (G_IO_ERR | G_IO_HUP | G_IO_NVAL)) flags |= kIoError;
  return flags;
}

using TimerClosure = std::function<void()>;
using WatchClosure = std::function<void(unsigned)>;

// Main thread, from the loop. Nothing of the source is touched after the call: it may be gone.
gboolean on_timer(gpointer closure) {
  (*static_cast<TimerClosure*>(closure))();
  return G_SOURCE_CONTINUE;
}

gboolean on_fd(gint, GIOCondition condition, gpointer closure) {
  (*static_cast<WatchClosure*>(closure))(flags_from_condition(condition));
  return G_SOURCE_CONTINUE;
}

// Work posted from any thread, run in posting order by one idle source at a time.
struct PostedWork {
  std::mutex mutex;
  std::deque<std::function<void()>> queue;
};

PostedWork& posted_work() {
  static PostedWork* work = new PostedWork;  // lives as long as the process: other threads may post late
  return *work;
}

gboolean run_posted_work(gpointer) {
  std::deque<std::function<void()>> batch;
  {
    std::lock_guard lock(posted_work().mutex);
    batch.swap(posted_work().queue);
  }
  for (auto& work : batch) work();
  return G_SOURCE_REMOVE;
}

}  // namespace

LoopSource::~LoopSource() { remove(); }

LoopSource::LoopSource(LoopSource&& other) noexcept : source_(std::exchange(other.source_, nullptr)) {}

LoopSource& LoopSource::operator=(LoopSource&& other) noexcept {
  if (this != &other) {
    remove();
    source_ = std::exchange(other.source_, nullptr);
  }
  return *this;
}

void LoopSource::remove() {
  GSource* source = std::exchange(source_, nullptr);
  if (!source) return;
  g_source_destroy(source);
  g_source_unref(source);
}

LoopSource::operator bool() const { return source_ && !g_source_is_destroyed(source_); }

LoopSource add_timer(std::chrono::milliseconds interval, std::function<void()> on_timer_call,
                     SourcePriority priority) {
  const auto ms = static_cast<guint>(std::clamp<std::chrono::milliseconds::rep>(interval.count(), 1, G_MAXUINT));
  GSource* source = g_timeout_source_new(ms);
  g_source_set_callback(source, on_timer, new TimerClosure(std::move(on_timer_call)), delete_closure<TimerClosure>);
  return attach_source(source, priority);
}

LoopSource watch_fd(int fd, unsigned flags, std::function<void(unsigned ready)> on_ready, SourcePriority priority) {
  GSource* source = g_unix_fd_source_new(fd, condition_from_flags(flags));
  g_source_set_callback(source, G_SOURCE_FUNC(on_fd), new WatchClosure(std::move(on_ready)),
                        delete_closure<WatchClosure>);
  return attach_source(source, priority);
}

void post_to_main(std::function<void()> work) {
  bool first = false;
  {
    std::lock_guard lock(posted_work().mutex);
    first = posted_work().queue.empty();
    posted_work().queue.push_back(std::move(work));
  }
  // One idle source drains the queue; a post into a non-empty queue rides on the one pending.
  if (first) g_idle_add_full(G_PRIORITY_DEFAULT, run_posted_work, nullptr, nullptr);
}

MainLoop::MainLoop() : loop_(g_main_loop_new(nullptr, FALSE)) {}

MainLoop::~MainLoop() { g_main_loop_unref(loop_); }

void MainLoop::run() { g_main_loop_run(loop_); }

void MainLoop::quit() { g_main_loop_quit(loop_); }

}  // namespace velt::platform
