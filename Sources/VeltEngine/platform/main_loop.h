// The engine's main loop: GLib's default main context. Everything the engine does outside the audio
// thread runs here, on the main thread: the control channel's read handler, every command and the
// 30 Hz tick.
#pragma once

#include <chrono>
#include <functional>

namespace velt::platform {

class MainLoop {
 public:
  MainLoop();
  ~MainLoop();
  MainLoop(const MainLoop&) = delete;
  MainLoop& operator=(const MainLoop&) = delete;

  // Calls `handler` each time `fd` becomes readable, hangs up or fails. One watch at a time.
  void watchReadable(int fd, std::function<void()> handler);
  void stopWatching();

  // Calls `handler` every `interval` until the loop ends. One tick at a time.
  void startTick(std::chrono::milliseconds interval, std::function<void()> handler);
  void stopTick();

  // Runs until quit() is called from a handler.
  void run();
  void quit();

 private:
  struct Impl;
  Impl* impl_;
};

}  // namespace velt::platform
