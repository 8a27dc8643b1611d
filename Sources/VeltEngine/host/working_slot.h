// Which slot the engine was working in when it died. Each thread that calls into plug-ins names the
// slot it is in, in a word of the shared block, before every call and clears it afterwards (plain
// atomic stores, real-time safe); a fault handler notes which thread faulted and with what signal.
// The block outlives the process, so the app reads there which plug-in took the engine down.
//
// The words live in the block while the engine is prepared; before "prepare" nothing is recorded.
#pragma once

#include <cstdint>

namespace velt::engine::working_slot {

// Main thread, once at start: the fault handler for SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT. It
// records the fault in the attached block and lets the signal end the process as it would have.
void install_fault_recorder();

// Main thread: the block just mapped becomes the one the words are written to; they start cleared.
void attach(std::uint8_t* block);
// Main thread: before the block is unmapped.
void detach();

// The audio thread marks itself once as it starts, so the fault handler can tell it from the main
// thread (and gives the handler a stack of its own there).
void mark_audio_thread();

// Real-time: the audio thread is about to call into slot `id` (and has left it, with leave_RT).
void enter_RT(std::uint8_t* block, std::int32_t id);
void leave_RT(std::uint8_t* block);

// Main thread: names slot `id` as the one the main thread works in, from construction to destruction;
// the slot named before is named again afterwards, so scopes nest.
class MainScope {
 public:
  explicit MainScope(std::int32_t id);
  ~MainScope();
  MainScope(const MainScope&) = delete;
  MainScope& operator=(const MainScope&) = delete;

 private:
  std::uint64_t previous_;
};

}  // namespace velt::engine::working_slot
