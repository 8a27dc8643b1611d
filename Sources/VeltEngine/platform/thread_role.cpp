// The role of each thread and the checks against it.
#include "platform/thread_role.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace mosk::thread_role {

namespace {

enum class Role { none, main, audio };

thread_local Role t_role = Role::none;
// How many threads hold the audio role now.
std::atomic<int> g_audio_threads{0};

#ifndef NDEBUG
[[noreturn]] void wrong_thread(const char* expected, const std::source_location& where) {
  std::fprintf(stderr, "velt-engine: %s called on a thread that is not the %s thread (%s:%u)\n",
               where.function_name(), expected, where.file_name(), static_cast<unsigned>(where.line()));
  std::abort();
}
#endif

}  // namespace

void claim_main() { t_role = Role::main; }

void adopt_main() {
  if (t_role == Role::none) t_role = Role::main;
}

AudioScope::AudioScope() {
  t_role = Role::audio;
  g_audio_threads.fetch_add(1, std::memory_order_relaxed);
}

AudioScope::~AudioScope() {
  g_audio_threads.fetch_sub(1, std::memory_order_relaxed);
  t_role = Role::none;
}

#ifndef NDEBUG
void expect_main(std::source_location where) {
  if (t_role != Role::main) wrong_thread("main", where);
}

// Real-time: one thread-local read and, on the main thread, one atomic load.
void expect_audio(std::source_location where) {
  if (t_role == Role::audio) return;
  if (t_role == Role::main && g_audio_threads.load(std::memory_order_relaxed) == 0) return;
  wrong_thread("audio", where);
}
#endif

}  // namespace mosk::thread_role
