// Timers and file-descriptor watches a plug-in registers through "clap.timer-support" and
// "clap.posix-fd-support", served on the engine's event loop (platform/event_loop.h) below the editor
// windows' drawing, like every plug-in's own work. Main thread only; the owner removes every source
// before the plug-in is gone.
#pragma once

#include <cstdint>
#include <vector>

#include "clap/clap_abi.h"
#include "clap_adapter.h"
#include "platform/event_loop.h"

namespace mosk::clap_detail {

class MainLoopSources {
 public:
  MainLoopSources() = default;
  MainLoopSources(const MainLoopSources&) = delete;
  MainLoopSources& operator=(const MainLoopSources&) = delete;

  // A repeating timer that calls the plug-in's on_timer every period_ms (at least 1 ms).
  bool addTimer(ClapAdapter::Impl* impl, std::uint32_t period_ms, clap::clap_id* timer_id);
  bool removeTimer(clap::clap_id timer_id);

  // A watch that calls the plug-in's on_fd while the descriptor is ready for the given flags. One
  // watch per descriptor.
  bool addFd(ClapAdapter::Impl* impl, int fd, clap::clap_posix_fd_flags flags);
  bool modifyFd(ClapAdapter::Impl* impl, int fd, clap::clap_posix_fd_flags flags);
  bool removeFd(int fd);

  void removeAll();
  std::size_t timerCount() const { return timers_.size(); }
  std::size_t fdCount() const { return fds_.size(); }

 private:
  struct Timer {
    clap::clap_id id;
    velt::platform::LoopSource source;
  };
  struct FdWatch {
    int fd;
    velt::platform::LoopSource source;
  };
  std::vector<Timer> timers_;
  std::vector<FdWatch> fds_;
  clap::clap_id next_timer_id_ = 0;
};

}  // namespace mosk::clap_detail
