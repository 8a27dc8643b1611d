#include "host/working_slot.h"

#include <atomic>
#include <csignal>

#include "block_layout.h"

namespace velt::engine::working_slot {

namespace blk = velt::block;

namespace {

// The attached block: set and cleared by the main thread, read by the fault handler on any thread.
std::atomic<std::uint8_t*> attached_block{nullptr};

// Which engine thread this is, for the fault handler.
thread_local blk::FaultThread this_thread = blk::kFaultOnOtherThread;

constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// The stacks the fault handler runs on, one for each thread that calls into plug-ins, so that a
// plug-in that overflowed its thread's stack is still recorded.
constexpr std::size_t kHandlerStackBytes = 64 * 1024;
alignas(16) char main_handler_stack[kHandlerStackBytes];
alignas(16) char audio_handler_stack[kHandlerStackBytes];

// A thread that has an alternate stack already (a sanitizer runtime gives every thread one, and frees
// it as the thread ends) keeps it.
void use_handler_stack(char* stack) {
  stack_t current{};
  if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) == 0) return;
  stack_t alternate{};
  alternate.ss_sp = stack;
  alternate.ss_size = kHandlerStackBytes;
  sigaltstack(&alternate, nullptr);
}

std::atomic_ref<std::uint64_t> word(std::uint8_t* block, std::size_t offset) {
  return std::atomic_ref(*reinterpret_cast<std::uint64_t*>(block + offset));
}

std::uint64_t slot_word(std::int32_t id) { return std::uint64_t{static_cast<std::uint32_t>(id)} + 1; }

// Any thread, in a signal handler: only lock-free stores and async-signal-safe calls. The handler is
// reset to the default by SA_RESETHAND; raising the signal again makes it end the process once the
// handler returns, also when the plug-in raised it itself rather than faulting.
void record_fault(int signal) {
  if (std::uint8_t* block = attached_block.load(std::memory_order_acquire)) {
    const std::uint32_t fault = static_cast<std::uint32_t>(signal & 0xFF) | (std::uint32_t{this_thread} << 8);
    std::atomic_ref(*reinterpret_cast<std::uint32_t*>(block + blk::kFaultOffset)).store(fault, std::memory_order_release);
  }
  std::raise(signal);
}

}  // namespace

void install_fault_recorder() {
  this_thread = blk::kFaultOnMainThread;
  use_handler_stack(main_handler_stack);
  struct sigaction action {};
  action.sa_handler = record_fault;
  action.sa_flags = SA_RESETHAND | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (int signal : kFaultSignals) sigaction(signal, &action, nullptr);
}

void attach(std::uint8_t* block) {
  word(block, blk::kAudioWorkingSlotOffset).store(0, std::memory_order_relaxed);
  word(block, blk::kMainWorkingSlotOffset).store(0, std::memory_order_relaxed);
  std::atomic_ref(*reinterpret_cast<std::uint32_t*>(block + blk::kFaultOffset)).store(0, std::memory_order_relaxed);
  attached_block.store(block, std::memory_order_release);
}

void detach() { attached_block.store(nullptr, std::memory_order_release); }

void mark_audio_thread() {
  this_thread = blk::kFaultOnAudioThread;
  use_handler_stack(audio_handler_stack);
}

void enter_RT(std::uint8_t* block, std::int32_t id) {
  word(block, blk::kAudioWorkingSlotOffset).store(slot_word(id), std::memory_order_release);
}

void leave_RT(std::uint8_t* block) { word(block, blk::kAudioWorkingSlotOffset).store(0, std::memory_order_release); }

MainScope::MainScope(std::int32_t id) : previous_(0) {
  if (std::uint8_t* block = attached_block.load(std::memory_order_relaxed)) {
    previous_ = word(block, blk::kMainWorkingSlotOffset).exchange(slot_word(id), std::memory_order_acq_rel);
  }
}

MainScope::~MainScope() {
  if (std::uint8_t* block = attached_block.load(std::memory_order_relaxed)) {
    word(block, blk::kMainWorkingSlotOffset).store(previous_, std::memory_order_release);
  }
}

}  // namespace velt::engine::working_slot
