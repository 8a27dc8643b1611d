// Which thread may run what, checked where it matters: debug and sanitizer builds (NDEBUG off) end
// the process with a message when a main-thread operation runs elsewhere or live processing runs on a
// thread it does not belong to. Release builds compile every check to nothing, so none runs on the
// release audio path. A check never throws.
//
// Roles are per thread. The thread that runs the Host takes the main role; an adapter created on a
// thread without a role gives it the main role too (tests, the scan worker). The engine's audio thread
// takes the audio role for its life. Live processing belongs to the audio thread while one exists, and
// to the main thread of a process without one (offline processing in tests and tools).
#pragma once

#include <source_location>

namespace mosk::thread_role {

// The calling thread becomes the main thread.
void claim_main();
// The calling thread becomes the main thread unless it already has a role.
void adopt_main();

// The audio role for the calling thread, from construction to destruction.
class AudioScope {
 public:
  AudioScope();
  ~AudioScope();
  AudioScope(const AudioScope&) = delete;
  AudioScope& operator=(const AudioScope&) = delete;
};

#ifdef NDEBUG
inline void expect_main(std::source_location = std::source_location::current()) {}
inline void expect_audio(std::source_location = std::source_location::current()) {}
#else
// Ends the process with a message naming `where` unless the calling thread is the main thread.
void expect_main(std::source_location where = std::source_location::current());
// Ends the process with a message naming `where` unless live processing belongs to the calling thread.
void expect_audio(std::source_location where = std::source_location::current());
#endif

}  // namespace mosk::thread_role
