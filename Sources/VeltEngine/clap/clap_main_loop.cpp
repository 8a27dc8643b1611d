#include "clap/clap_main_loop.h"

#include <algorithm>

#include "clap/clap_impl.h"
#include "exception_guard.h"

namespace mosk::clap_detail {

namespace {

namespace loop = velt::platform;

unsigned io_flags_from(clap::clap_posix_fd_flags flags) {
  unsigned io = 0;
  if (flags & clap::posix_fd_read) io |= loop::kIoRead;
  if (flags & clap::posix_fd_write) io |= loop::kIoWrite;
  if (flags & clap::posix_fd_error) io |= loop::kIoError;
  return io;
}

clap::clap_posix_fd_flags fd_flags_from(unsigned io) {
  clap::clap_posix_fd_flags flags = 0;
  if (io & loop::kIoRead) flags |= clap::posix_fd_read;
  if (io & loop::kIoWrite) flags |= clap::posix_fd_write;
  if (io & loop::kIoError) flags |= clap::posix_fd_error;
  return flags;
}

// Main thread, from the event loop. The plug-in may unregister the source inside its callback, so the
// closures hold copies of what they need and read nothing of the record. What the plug-in throws ends
// here: it would otherwise unwind through the event loop.
void call_on_timer(ClapAdapter::Impl* impl, clap::clap_id id) {
  auto* support = impl->extension<clap::clap_plugin_timer_support>(clap::ext_timer_support);
  if (support && support->on_timer) call_shielded([&] { support->on_timer(impl->plugin.get(), id); });
}

void call_on_fd(ClapAdapter::Impl* impl, int fd, unsigned ready) {
  auto* support = impl->extension<clap::clap_plugin_posix_fd_support>(clap::ext_posix_fd_support);
  if (support && support->on_fd) call_shielded([&] { support->on_fd(impl->plugin.get(), fd, fd_flags_from(ready)); });
}

}  // namespace

bool MainLoopSources::addTimer(ClapAdapter::Impl* impl, std::uint32_t period_ms, clap::clap_id* timer_id) {
  if (!timer_id) return false;
  if (next_timer_id_ == clap::invalid_id) return false;
  const clap::clap_id id = next_timer_id_++;
  timers_.push_back({id, loop::add_timer(std::chrono::milliseconds(period_ms), [impl, id] { call_on_timer(impl, id); },
                                         loop::SourcePriority::kPlugin)});
  *timer_id = id;
  return true;
}

bool MainLoopSources::removeTimer(clap::clap_id timer_id) {
  return std::erase_if(timers_, [&](const Timer& t) { return t.id == timer_id; }) > 0;
}

bool MainLoopSources::addFd(ClapAdapter::Impl* impl, int fd, clap::clap_posix_fd_flags flags) {
  if (fd < 0) return false;
  if (std::any_of(fds_.begin(), fds_.end(), [&](const FdWatch& w) { return w.fd == fd; })) return false;
  fds_.push_back({fd, loop::watch_fd(fd, io_flags_from(flags), [impl, fd](unsigned ready) { call_on_fd(impl, fd, ready); },
                                     loop::SourcePriority::kPlugin)});
  return true;
}

bool MainLoopSources::modifyFd(ClapAdapter::Impl* impl, int fd, clap::clap_posix_fd_flags flags) {
  return removeFd(fd) && addFd(impl, fd, flags);
}

bool MainLoopSources::removeFd(int fd) {
  return std::erase_if(fds_, [&](const FdWatch& w) { return w.fd == fd; }) > 0;
}

void MainLoopSources::removeAll() {
  timers_.clear();
  fds_.clear();
}

}  // namespace mosk::clap_detail
