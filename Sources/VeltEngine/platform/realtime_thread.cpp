#include "platform/realtime_thread.h"

#include <sched.h>

#include <cstring>
#include <string>
#include <utility>

namespace velt::platform {

std::unique_ptr<RealtimeThread> RealtimeThread::start(std::function<void()> body) {
  std::unique_ptr<RealtimeThread> t(new RealtimeThread);
  t->body_ = std::move(body);
  if (pthread_create(&t->thread_, nullptr, &RealtimeThread::trampoline, t.get()) != 0) return nullptr;
  t->joinable_ = true;
  return t;
}

void* RealtimeThread::trampoline(void* self) {
  static_cast<RealtimeThread*>(self)->body_();
  return nullptr;
}

RealtimeThread::~RealtimeThread() { join(); }

void RealtimeThread::join() {
  if (!joinable_) return;
  pthread_join(thread_, nullptr);
  joinable_ = false;
}

void name_current_thread(const char* name) {
  char shortened[16] = {};
  std::strncpy(shortened, name, sizeof shortened - 1);
  pthread_setname_np(pthread_self(), shortened);
}

int request_realtime_scheduling() {
  // Above ordinary real-time helpers, below the kernel's own threads.
  sched_param param{};
  param.sched_priority = (sched_get_priority_min(SCHED_FIFO) + sched_get_priority_max(SCHED_FIFO)) * 7 / 10;
  return pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
}

}  // namespace velt::platform
