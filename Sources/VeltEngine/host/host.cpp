#include "host/host.h"

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <utility>

#include "host/command_dispatch.h"
#include "host/editor_commands.h"
#include "host/prepare_commands.h"
#include "host/scan_command.h"
#include "host/slots.h"
#include "host/working_slot.h"
#include "platform/thread_role.h"

namespace velt::engine {

namespace {

constexpr std::chrono::milliseconds kTickInterval(33);  // the 30 Hz housekeeping tick

}  // namespace

Host::Host(std::string exe_path_, int control_fd) : exe_path(std::move(exe_path_)), channel(control_fd) {
  mosk::thread_role::claim_main();
}

Host::~Host() { shutdown(); }

void Host::start() {
  // Processes the engine starts do not inherit the control channel.
  int flags = ::fcntl(channel.fd(), F_GETFD);
  if (flags >= 0) ::fcntl(channel.fd(), F_SETFD, flags | FD_CLOEXEC);
  // Whatever the engine or a plug-in prints to standard output lands on standard error.
  ::dup2(STDERR_FILENO, STDOUT_FILENO);
  // A write to a channel the app has already closed must not kill the engine: the write fails, the
  // event is dropped, and the next read sees the end of the channel and ends the engine in order.
  std::signal(SIGPIPE, SIG_IGN);
  // A plug-in that faults takes the engine down; the app learns from the block which one it was.
  working_slot::install_fault_recorder();

  control_watch = platform::watch_fd(channel.fd(), platform::kIoRead | platform::kIoError,
                                     [this](unsigned) { onControlReadable(); });
  tick_timer = platform::add_timer(kTickInterval, [this] { tick(); });
  channel.sendEvent({{"event", "ready"}, {"protocol", 1}});
}

void Host::run() { main_loop.run(); }

void Host::onControlReadable() {
  std::vector<std::string> lines;
  const auto outcome = channel.readLines(lines);
  for (const auto& line : lines) handle_line(*this, line);
  if (outcome == ControlChannel::ReadOutcome::kClosed) {
    shutdown();
    main_loop.quit();
  }
}

void Host::tick() {
  for (auto& slot : slots) {
    serveSlotRequests(*this, *slot);
    if (slot->window && mosk::gui::live_window_closed(slot->window)) {
      endEditor(*slot);
      mosk::gui::focus_velt_if_no_window_left();
      channel.sendEvent({{"event", "editor-closed"}, {"slot", slot->id}});
    }
    if (slot->failed.load(std::memory_order_relaxed) && !slot->failure_reported) {
      slot->failure_reported = true;
      channel.sendEvent({{"event", "slot-process-failed"}, {"slot", slot->id}});
    }
    if (slot->reset_done.exchange(false, std::memory_order_relaxed)) {
      channel.sendEvent({{"event", "slot-reset"}, {"slot", slot->id}});
    }
  }
}

// The orderly end: stop reading, stop audio, release every slot in slot order. Idempotent.
void Host::shutdown() {
  stopScan(*this);
  control_watch.remove();
  tick_timer.remove();
  unprepare(*this);
  std::vector<std::unique_ptr<Slot>> released = std::move(slots);
  slots.clear();
  rebuildRTChain(*this);
  for (auto& slot : released) release_slot(*this, std::move(slot));
}

}  // namespace velt::engine
