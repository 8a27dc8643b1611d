#include "platform/main_loop.h"

#include <glib-unix.h>
#include <glib.h>

#include <utility>

namespace velt::platform {

struct MainLoop::Impl {
  GMainLoop* loop = nullptr;
  guint watch_id = 0;
  guint tick_id = 0;
  std::function<void()> on_readable;
  std::function<void()> on_tick;

  static gboolean readable(gint, GIOCondition, gpointer self) {
    static_cast<Impl*>(self)->on_readable();
    return G_SOURCE_CONTINUE;
  }
  static gboolean ticked(gpointer self) {
    static_cast<Impl*>(self)->on_tick();
    return G_SOURCE_CONTINUE;
  }
};

MainLoop::MainLoop() : impl_(new Impl) { impl_->loop = g_main_loop_new(nullptr, FALSE); }

MainLoop::~MainLoop() {
  stopWatching();
  stopTick();
  g_main_loop_unref(impl_->loop);
  delete impl_;
}

void MainLoop::watchReadable(int fd, std::function<void()> handler) {
  stopWatching();
  impl_->on_readable = std::move(handler);
  impl_->watch_id = g_unix_fd_add(fd, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), &Impl::readable, impl_);
}

void MainLoop::stopWatching() {
  if (impl_->watch_id != 0) g_source_remove(impl_->watch_id);
  impl_->watch_id = 0;
}

void MainLoop::startTick(std::chrono::milliseconds interval, std::function<void()> handler) {
  stopTick();
  impl_->on_tick = std::move(handler);
  impl_->tick_id = g_timeout_add(static_cast<guint>(interval.count()), &Impl::ticked, impl_);
}

void MainLoop::stopTick() {
  if (impl_->tick_id != 0) g_source_remove(impl_->tick_id);
  impl_->tick_id = 0;
}

void MainLoop::run() { g_main_loop_run(impl_->loop); }

void MainLoop::quit() { g_main_loop_quit(impl_->loop); }

}  // namespace velt::platform
