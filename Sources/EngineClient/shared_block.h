// SharedBlock: the shared audio block as the app creates it, and the app's side of the handshake.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>

namespace velt::client {

// The engine's threads that call into plug-ins.
enum class EngineThread { kAudio, kMain, kOther };

// A fault the engine died of, as its fault handler recorded it in the block: the signal, the thread
// it happened on and the slot that thread was calling into (none: it was in no plug-in).
struct EngineFault {
  int signal = 0;
  EngineThread thread = EngineThread::kOther;
  std::optional<int> slot;
};

// The shared audio block, created by the app (or velt-drive).
class SharedBlock {
 public:
  // The handshake value of a period taken back before the engine claimed it (every value but 2, 3 and
  // 4 is the app's).
  static constexpr std::uint64_t kStateWithdrawn = 1;

  // Creates a fresh object under a unique name (shm_open O_CREAT|O_EXCL), sized and stamped with
  // the magic and version. The object is unlinked when the SharedBlock goes away.
  static std::expected<SharedBlock, std::string> create(std::uint32_t version = 5);
  SharedBlock(SharedBlock&&) noexcept;
  SharedBlock& operator=(SharedBlock&&) noexcept;
  ~SharedBlock();

  const std::string& name() const { return name_; }  // for "prepare"'s "shm"
  std::uint8_t* base() const { return base_; }

  float* input(std::uint32_t source, std::uint32_t channel) const;
  const float* output(std::uint32_t channel) const;
  std::uint64_t metric(std::uint32_t index) const;
  std::uint32_t status() const;
  std::uint64_t done_cycle() const;
  std::uint64_t state() const;
  // The slot `thread` (audio or main) is calling into now, or was when the engine died; none when it
  // is in no plug-in. The words stay readable after the engine is gone.
  std::optional<int> working_slot(EngineThread thread) const;
  // The fault the engine died of, with the slot the faulting thread was in; none when the engine did
  // not die of a fault since it was prepared on this block (killed from outside, or still running).
  std::optional<EngineFault> fault() const;

  // Offers one period: writes frames, mask and cycle, stores 2 and wakes the engine. The inputs
  // must be written before. Real-time: atomic stores and the wake.
  void offer(std::uint64_t cycle, std::uint32_t frames, std::uint64_t source_mask);
  // Waits until the engine stores 4; false on timeout.
  bool wait_completed(std::chrono::milliseconds timeout = std::chrono::milliseconds(2000));
  // The same until `deadline_ns` on velt_now_ns's clock. Real-time: the clock and the handshake wait.
  bool wait_completed_until(std::uint64_t deadline_ns);
  // Takes back a period the engine has not claimed (2 becomes 1, a value the engine leaves alone);
  // false when the engine claimed it already. Real-time: one compare-and-swap.
  bool withdraw_offer();
  // offer + wait_completed; the cycle number counts up by itself.
  bool run_period(std::uint32_t frames, std::uint64_t source_mask = 1, std::chrono::milliseconds timeout = std::chrono::milliseconds(2000));

 private:
  SharedBlock() = default;
  void release();  // unmaps and unlinks
  std::uint64_t* state_word() const;
  std::string name_;
  std::uint8_t* base_ = nullptr;
  std::uint64_t next_cycle_ = 1;
};

}  // namespace velt::client
