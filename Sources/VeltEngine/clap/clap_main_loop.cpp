#include "clap/clap_main_loop.h"

#include <glib-unix.h>
#include <glib.h>

#include <algorithm>

#include "clap/clap_impl.h"

namespace mosk::clap_detail {

namespace {

// Main thread, from the GLib main loop. The record may be removed by the plug-in inside on_timer, so
// nothing of it is read after the call.
gboolean on_timer_source(gpointer data) {
  const auto* timer = static_cast<const MainLoopSources::Timer*>(data);
  ClapAdapter::Impl* impl = timer->impl;
  const clap::clap_id id = timer->id;
  auto* support = impl->extension<clap::clap_plugin_timer_support>(clap::ext_timer_support);
  if (support && support->on_timer) support->on_timer(impl->plugin.get(), id);
  return G_SOURCE_CONTINUE;
}

GIOCondition condition_from_flags(clap::clap_posix_fd_flags flags) {
  unsigned condition = 0;
  if (flags & clap::posix_fd_read) condition |= G_IO_IN | G_IO_PRI;
  if (flags & clap::posix_fd_write) condition |= G_IO_OUT;
  if (flags & clap::posix_fd_error) condition |= G_IO_ERR | G_IO_HUP;
  return static_cast<GIOCondition>(condition);
}

clap::clap_posix_fd_flags flags_from_condition(GIOCondition condition) {
  clap::clap_posix_fd_flags flags = 0;
  if (condition & (G_IO_IN | G_IO_PRI)) flags |= clap::posix_fd_read;
  if (condition & G_IO_OUT) flags |= clap::posix_fd_write;
  if (condition & (G_IO_ERR | G_IO_HUP | G_IO_NVAL)) flags |= clap::posix_fd_error;
  return flags;
}

// Main thread, from the GLib main loop; same care as on_timer_source.
gboolean on_fd_source(gint fd, GIOCondition condition, gpointer data) {
  const auto* watch = static_cast<const MainLoopSources::FdWatch*>(data);
  ClapAdapter::Impl* impl = watch->impl;
  auto* support = impl->extension<clap::clap_plugin_posix_fd_support>(clap::ext_posix_fd_support);
  if (support && support->on_fd) support->on_fd(impl->plugin.get(), fd, flags_from_condition(condition));
  return G_SOURCE_CONTINUE;
}

}  // namespace

bool MainLoopSources::addTimer(ClapAdapter::Impl* impl, std::uint32_t period_ms, clap::clap_id* timer_id) {
  if (!timer_id) return false;
  if (next_timer_id_ == clap::invalid_id) return false;
  auto timer = std::make_unique<Timer>(Timer{impl, next_timer_id_++, 0});
  timer->source = g_timeout_add(std::max<std::uint32_t>(period_ms, 1), on_timer_source, timer.get());
  *timer_id = timer->id;
  timers_.push_back(std::move(timer));
  return true;
}

bool MainLoopSources::removeTimer(clap::clap_id timer_id) {
  auto it = std::find_if(timers_.begin(), timers_.end(), [&](const auto& t) { return t->id == timer_id; });
  if (it == timers_.end()) return false;
  g_source_remove((*it)->source);
  timers_.erase(it);
  return true;
}

bool MainLoopSources::addFd(ClapAdapter::Impl* impl, int fd, clap::clap_posix_fd_flags flags) {
  if (fd < 0) return false;
  if (std::any_of(fds_.begin(), fds_.end(), [&](const auto& w) { return w->fd == fd; })) return false;
  auto watch = std::make_unique<FdWatch>(FdWatch{impl, fd, 0});
  watch->source = g_unix_fd_add(fd, condition_from_flags(flags), on_fd_source, watch.get());
  fds_.push_back(std::move(watch));
  return true;
}

bool MainLoopSources::modifyFd(ClapAdapter::Impl* impl, int fd, clap::clap_posix_fd_flags flags) {
  return removeFd(fd) && addFd(impl, fd, flags);
}

bool MainLoopSources::removeFd(int fd) {
  auto it = std::find_if(fds_.begin(), fds_.end(), [&](const auto& w) { return w->fd == fd; });
  if (it == fds_.end()) return false;
  g_source_remove((*it)->source);
  fds_.erase(it);
  return true;
}

void MainLoopSources::removeAll() {
  for (const auto& timer : timers_) g_source_remove(timer->source);
  for (const auto& watch : fds_) g_source_remove(watch->source);
  timers_.clear();
  fds_.clear();
}

}  // namespace mosk::clap_detail
