// SharedBlock: the shared audio block as the app creates it, and the app's side of the handshake.
#include "shared_block.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <utility>

#include "block_layout.h"
#include "shim.h"

namespace velt::client {
namespace {

template <typename T>
std::atomic_ref<T> word_at(std::uint8_t* base, std::size_t offset) {
  return std::atomic_ref<T>(*reinterpret_cast<T*>(base + offset));
}

std::string unique_object_name(unsigned attempt) {
  static std::atomic<unsigned> counter{0};
  return "/velt-block-" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1)) + "-" +
         std::to_string(velt_now_ns() % 1000000007u) + "-" + std::to_string(attempt);
}

}  // namespace

std::expected<SharedBlock, std::string> SharedBlock::create(std::uint32_t version) {
  std::string name;
  int fd = -1;
  for (unsigned attempt = 0; fd < 0; ++attempt) {
    name = unique_object_name(attempt);
    fd = ::shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 && (errno != EEXIST || attempt >= 16))
      return std::unexpected("shm_open " + name + " failed: " + std::strerror(errno));
  }
  auto fail = [&](const char* what) {
    std::string message = std::string(what) + " failed: " + std::strerror(errno);
    ::close(fd);
    ::shm_unlink(name.c_str());
    return std::unexpected(message);
  };
  if (::ftruncate(fd, static_cast<off_t>(block::kSize)) != 0) return fail("ftruncate");
  void* mapped = ::mmap(nullptr, block::kSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (mapped == MAP_FAILED) return fail("mmap");
  ::close(fd);

  SharedBlock shared;
  shared.name_ = std::move(name);
  shared.base_ = static_cast<std::uint8_t*>(mapped);
  std::uint32_t magic = block::kMagic;
  std::memcpy(shared.base_ + block::kMagicOffset, &magic, 4);
  std::memcpy(shared.base_ + block::kVersionOffset, &version, 4);
  return shared;
}

SharedBlock::SharedBlock(SharedBlock&& other) noexcept
    : name_(std::move(other.name_)),
      base_(std::exchange(other.base_, nullptr)),
      next_cycle_(other.next_cycle_) {}

SharedBlock& SharedBlock::operator=(SharedBlock&& other) noexcept {
  if (this != &other) {
    release();
    name_ = std::move(other.name_);
    base_ = std::exchange(other.base_, nullptr);
    next_cycle_ = other.next_cycle_;
  }
  return *this;
}

SharedBlock::~SharedBlock() { release(); }

void SharedBlock::release() {
  if (!base_) return;
  ::munmap(base_, block::kSize);
  ::shm_unlink(name_.c_str());
  base_ = nullptr;
}

float* SharedBlock::input(std::uint32_t source, std::uint32_t channel) const {
  return reinterpret_cast<float*>(base_ + block::input_offset(source, channel));
}

const float* SharedBlock::output(std::uint32_t channel) const {
  return reinterpret_cast<const float*>(base_ + block::output_offset(channel));
}

std::uint64_t SharedBlock::metric(std::uint32_t index) const {
  return word_at<std::uint64_t>(base_, block::kMetricsOffset + 8 * index).load(std::memory_order_relaxed);
}

std::uint32_t SharedBlock::status() const {
  return word_at<std::uint32_t>(base_, block::kStatusOffset).load(std::memory_order_relaxed);
}

std::optional<int> SharedBlock::working_slot(EngineThread thread) const {
  if (thread == EngineThread::kOther) return std::nullopt;
  const std::size_t offset = thread == EngineThread::kAudio ? block::kAudioWorkingSlotOffset : block::kMainWorkingSlotOffset;
  const std::uint64_t word = word_at<std::uint64_t>(base_, offset).load(std::memory_order_acquire);
  if (word == 0) return std::nullopt;
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(word - 1));
}

std::optional<EngineFault> SharedBlock::fault() const {
  const std::uint32_t word = word_at<std::uint32_t>(base_, block::kFaultOffset).load(std::memory_order_acquire);
  if (word == 0) return std::nullopt;
  EngineFault fault;
  fault.signal = static_cast<int>(word & 0xFF);
  switch (word >> 8 & 0xFF) {
    case block::kFaultOnAudioThread: fault.thread = EngineThread::kAudio; break;
    case block::kFaultOnMainThread: fault.thread = EngineThread::kMain; break;
    default: fault.thread = EngineThread::kOther; break;
  }
  fault.slot = working_slot(fault.thread);
  return fault;
}

std::uint64_t SharedBlock::done_cycle() const {
  return word_at<std::uint64_t>(base_, block::kDoneCycleOffset).load(std::memory_order_acquire);
}

std::uint64_t SharedBlock::state() const {
  return word_at<std::uint64_t>(base_, block::kStateOffset).load(std::memory_order_acquire);
}

std::uint64_t* SharedBlock::state_word() const { return reinterpret_cast<std::uint64_t*>(base_ + block::kStateOffset); }

void SharedBlock::offer(std::uint64_t cycle, std::uint32_t frames, std::uint64_t source_mask) {
  word_at<std::uint32_t>(base_, block::kFramesOffset).store(frames, std::memory_order_release);
  word_at<std::uint64_t>(base_, block::kSourceMaskOffset).store(source_mask, std::memory_order_release);
  word_at<std::uint64_t>(base_, block::kCycleOffset).store(cycle, std::memory_order_release);
  word_at<std::uint64_t>(base_, block::kStateOffset).store(block::kStateOffered, std::memory_order_release);
  velt_wake_u64(state_word());
}

bool SharedBlock::wait_completed(std::chrono::milliseconds timeout) {
  return wait_completed_until(velt_now_ns() +
                              static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(timeout).count()));
}

bool SharedBlock::wait_completed_until(std::uint64_t deadline_ns) {
  for (;;) {
    std::uint64_t seen = state();
    if (seen == block::kStateCompleted) return true;
    std::uint64_t now = velt_now_ns();
    if (now >= deadline_ns) return false;
    velt_wait_u64(state_word(), seen, deadline_ns - now);
  }
}

bool SharedBlock::withdraw_offer() {
  std::uint64_t offered = block::kStateOffered;
  return word_at<std::uint64_t>(base_, block::kStateOffset)
      .compare_exchange_strong(offered, kStateWithdrawn, std::memory_order_acq_rel);
}

bool SharedBlock::run_period(std::uint32_t frames, std::uint64_t source_mask, std::chrono::milliseconds timeout) {
  offer(next_cycle_++, frames, source_mask);
  return wait_completed(timeout);
}

}  // namespace velt::client
