// The Host: all of the engine's state and its lifecycle (start, the 30 Hz tick, the orderly exit
// when the app closes the control channel).
//
// Threads: every member is touched on the main thread only, except `audio`, which the audio thread
// shares under the rules written there.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/activity.h"
#include "host/audio_thread.h"
#include "host/control_channel.h"
#include "platform/event_loop.h"
#include "platform/realtime_thread.h"
#include "host/shared_block.h"
#include "host/slot.h"

namespace velt::engine {

class Host {
 public:
  static constexpr int kControlFd = 3;

  Host(std::string exe_path, int control_fd);
  // Releases everything in exit order: unprepare, then every slot in slot order.
  ~Host();
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  // The start sequence, ending with the ready event.
  void start();
  // Runs the main loop until the app closes the control channel.
  void run();

  std::string exe_path;
  ControlChannel channel;
  platform::MainLoop main_loop;
  platform::LoopSource control_watch;  // fd 3 readable, hung up or failed
  platform::LoopSource tick_timer;     // the 30 Hz housekeeping tick
  // The hosted plug-ins in processing order; each slot appears once.
  std::vector<std::unique_ptr<Slot>> slots;
  // chain_lock, rt_chain, rate, max block, period frames, the work buffers, `running`.
  AudioState audio;
  std::optional<SharedBlockMapping> shared_block;
  std::unique_ptr<platform::RealtimeThread> audio_thread;
  bool prepared = false;
  std::optional<platform::ActivityToken> activity;
  // A scan is under way from the accepted "scan" until its result has been sent (scan_command.h).
  bool scanning = false;
  std::jthread scan_thread;
  std::shared_ptr<int> scan_token;  // lets the scan's posted result tell whether this Host still exists

 private:
  void onControlReadable();
  void tick();
  void shutdown();
};

}  // namespace velt::engine
