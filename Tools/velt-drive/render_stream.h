// The heart of render: the input through the engine's chain one period at a time, lined up with the
// input (delay compensation), followed by the chain's tail, into the output file. Memory stays the
// same however long the input: one period of audio at a time, plus at most 100 ms held at the end.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "audio_source.h"
#include "chain_session.h"
#include "level_meter.h"
#include "output_file.h"
#include "tail_gate.h"

namespace velt::drive {

struct StreamSettings {
  std::uint32_t period = 4096;
  bool realtime = false;
  bool compensate_latency = true;
  std::optional<double> tail_seconds;  // nullopt: until the output goes quiet
};

struct LatencyChange {
  double at_seconds;  // of the input, where the output meets the new latency
  std::uint64_t from_frames;
  std::uint64_t to_frames;
};

struct StreamResult {
  std::uint64_t periods = 0;
  std::uint64_t lock_busy = 0;
  std::uint64_t silenced_non_finite = 0;
  std::uint64_t latency_frames = 0;  // the chain's latency when rendering began
  std::vector<LatencyChange> latency_changes;
  std::uint64_t input_frames = 0;
  std::uint64_t output_frames = 0;
  TailReport tail;
  Levels input_levels{};
  Levels output_levels{};
  double seconds_taken = 0;
};

// The longest one period of `frames` may take through `plugins` plug-ins: 2 s, and for each plug-in
// fifty times the period's length (a heavy plug-in may run far slower than real time offline).
Millis period_limit(std::uint32_t frames, std::uint32_t rate, std::size_t plugins);

// Fails with the reason when the engine or a plug-in fails, a file cannot be read or written, or a
// signal interrupts (the result is then incomplete and must not be kept).
std::expected<StreamResult, std::string> render_stream(ChainSession& session, AudioSource& source, OutputFile& output,
                                                       const StreamSettings& settings);

}  // namespace velt::drive
