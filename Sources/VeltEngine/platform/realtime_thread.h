// The thread that runs the audio cycle: created with default attributes, joined by its owner. The
// thread names itself and asks for real-time scheduling from inside (see below).
#pragma once

#include <pthread.h>

#include <functional>
#include <memory>

namespace velt::platform {

class RealtimeThread {
 public:
  // Starts `body` on a new thread. nullptr when the system refuses to create one.
  static std::unique_ptr<RealtimeThread> start(std::function<void()> body);
  ~RealtimeThread();  // joins
  RealtimeThread(const RealtimeThread&) = delete;
  RealtimeThread& operator=(const RealtimeThread&) = delete;

  // Waits for the body to return. Called once; the destructor does it otherwise.
  void join();

 private:
  RealtimeThread() = default;
  static void* trampoline(void* self);
  std::function<void()> body_;
  pthread_t thread_{};
  bool joinable_ = false;
};

// Called by a thread on itself. Linux allows 15 bytes of name.
void name_current_thread(const char* name);

// Called by a thread on itself: asks for SCHED_FIFO. 0 when granted, else the error number (refusal
// is normal for an unprivileged user and changes nothing else).
int request_realtime_scheduling();

}  // namespace velt::platform
