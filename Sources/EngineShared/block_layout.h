// Byte layout of the shared audio block: the contract between the app, which creates the object,
// and the engine, which maps it. Everything is little-endian; samples are non-interleaved f32.
#pragma once

#include <cstddef>
#include <cstdint>

namespace velt::block {

inline constexpr std::size_t kSize = 1081648;
inline constexpr std::uint32_t kMagic = 0x564C5453;  // 'VLTS'
inline constexpr std::uint32_t kVersion = 5;

inline constexpr std::size_t kMagicOffset = 0;
inline constexpr std::size_t kVersionOffset = 4;
// Which slot each engine thread is calling into, in words of the header's reserved space that only the
// engine writes (the app reads them after the engine died): the slot's id + 1 (as u32), 0 for none.
inline constexpr std::size_t kAudioWorkingSlotOffset = 8;  // u64, the audio thread's
inline constexpr std::size_t kMainWorkingSlotOffset = 16;  // u64, the main thread's
inline constexpr std::size_t kStateOffset = 24;
inline constexpr std::size_t kCycleOffset = 32;
inline constexpr std::size_t kDoneCycleOffset = 40;
inline constexpr std::size_t kFramesOffset = 48;
// u32 the engine's fault handler writes as the engine dies of a fault: the signal number in bits 0 to
// 7, the thread that faulted in bits 8 to 15 (a FaultThread). 0 while no fault happened.
inline constexpr std::size_t kFaultOffset = 52;
inline constexpr std::size_t kSourceMaskOffset = 56;
inline constexpr std::size_t kStatusOffset = 64;
inline constexpr std::size_t kMetricsOffset = 72;
inline constexpr std::size_t kMetricCount = 29;
inline constexpr std::size_t kInputsOffset = 304;
inline constexpr std::size_t kOutputOffset = 1048880;

inline constexpr std::uint32_t kSources = 32;
inline constexpr std::uint32_t kChannels = 2;
inline constexpr std::uint32_t kMaxFrames = 4096;
inline constexpr std::size_t kChannelBytes = 4 * kMaxFrames;           // 16384
inline constexpr std::size_t kSourceBytes = kChannels * kChannelBytes;  // 32768

// Handshake word values.
inline constexpr std::uint64_t kStateOffered = 2;    // app wrote a period
inline constexpr std::uint64_t kStateClaimed = 3;    // engine took it
inline constexpr std::uint64_t kStateCompleted = 4;  // output ready

// The thread a fault happened on.
enum FaultThread : std::uint32_t {
  kFaultOnAudioThread = 1,
  kFaultOnMainThread = 2,
  kFaultOnOtherThread = 3,
};

// Status flags of a completed period.
inline constexpr std::uint32_t kStatusLockBusy = 1;
inline constexpr std::uint32_t kStatusBadFramesOrSlotFailed = 2;
inline constexpr std::uint32_t kStatusNonFinite = 4;

// Metric words the engine writes.
enum Metric : std::uint32_t {
  kMetricPeriods = 15,
  kMetricLockBusy = 16,
  kMetricFlag2 = 17,
  kMetricMaxTimeNs = 18,
  kMetricLastTimeNs = 19,
  kMetricLastBadNs = 20,
  kMetricRealtimeResult = 21,
  kMetricLastCycle = 23,
  kMetricPeriodNs = 25,
};

constexpr std::size_t input_offset(std::uint32_t source, std::uint32_t channel) {
  return kInputsOffset + kSourceBytes * source + kChannelBytes * channel;
}
constexpr std::size_t output_offset(std::uint32_t channel) { return kOutputOffset + kChannelBytes * channel; }

static_assert(input_offset(kSources, 0) == kOutputOffset);
static_assert(output_offset(kChannels) == kSize);
static_assert(kMetricsOffset + 8 * kMetricCount == kInputsOffset);
// The engine's crash words fill the header's reserved space and nothing else.
static_assert(kVersionOffset + 4 == kAudioWorkingSlotOffset && kMainWorkingSlotOffset + 8 == kStateOffset);
static_assert(kFramesOffset + 4 == kFaultOffset && kFaultOffset + 4 == kSourceMaskOffset);

}  // namespace velt::block
