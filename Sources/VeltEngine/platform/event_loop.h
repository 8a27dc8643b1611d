// The engine's one event loop: GLib's default main context, run by the main thread. Every timer and
// descriptor watch of the engine goes through here (the control channel, the 30 Hz tick, a plug-in's
// timers and descriptors, editor run loops); nothing else calls GLib's source functions. Work from
// another thread reaches the main thread through post_to_main.
#pragma once

#include <chrono>
#include <functional>

struct _GSource;
struct _GMainLoop;

namespace velt::platform {

// Readiness bits of a descriptor watch; hang-up and errors are reported as kIoError.
enum IoFlags : unsigned { kIoRead = 1u, kIoWrite = 2u, kIoError = 4u };

// Which work comes first when several sources are ready: the engine's own (commands, the tick), then
// the editor windows' layout and drawing, then a plug-in's own main-thread work (its timers and
// descriptor watches, whatever format it is). A plug-in whose timer work outlasts its interval is due
// again at once; below the windows it cannot starve them.
enum class SourcePriority { kEngine, kPlugin };

// A timer or descriptor watch on the main loop. Destroying or remove()-ing the handle stops it; a
// callback may remove its own source or any other. Move-only. Main thread only.
class LoopSource {
 public:
  LoopSource() = default;
  ~LoopSource();
  LoopSource(LoopSource&& other) noexcept;
  LoopSource& operator=(LoopSource&& other) noexcept;
  LoopSource(const LoopSource&) = delete;
  LoopSource& operator=(const LoopSource&) = delete;

  void remove();
  explicit operator bool() const;  // still installed

 private:
  friend LoopSource attach_source(_GSource* source, SourcePriority priority);
  explicit LoopSource(_GSource* source) : source_(source) {}
  _GSource* source_ = nullptr;  // our reference; the main context holds its own while attached
};

// Calls on_timer every `interval` (at least 1 ms) until removed.
[[nodiscard]] LoopSource add_timer(std::chrono::milliseconds interval, std::function<void()> on_timer,
                                   SourcePriority priority = SourcePriority::kEngine);

// Calls on_ready(ready bits) while `fd` is ready for any of `flags`.
[[nodiscard]] LoopSource watch_fd(int fd, unsigned flags, std::function<void(unsigned ready)> on_ready,
                                  SourcePriority priority = SourcePriority::kEngine);

// Any thread: runs `work` once on the main thread, in order of posting.
void post_to_main(std::function<void()> work);

// The loop itself: runs until quit() is called from a callback.
class MainLoop {
 public:
  MainLoop();
  ~MainLoop();
  MainLoop(const MainLoop&) = delete;
  MainLoop& operator=(const MainLoop&) = delete;

  void run();
  void quit();

 private:
  _GMainLoop* loop_;
};

}  // namespace velt::platform
