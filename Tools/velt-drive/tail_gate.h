// What comes after the input: the chain's tail (a reverb's decay, a delay's echoes). With a fixed
// length, exactly that many seconds follow the input. Otherwise rendering goes on for at least the
// tail the plug-ins declare (a feedback delay is silent between two echoes, which the level alone
// would take for the end), then until the output stays below -90 dBFS for 100 ms, at most 30 s; the
// quiet stretch at the very end is left out, so a chain without a tail keeps the input's length.
// Nothing is ever faded: an end above the threshold is a plain cut, and the report says so.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace velt::drive {

inline constexpr double kTailQuietDbfs = -90.0;
inline constexpr double kTailQuietSeconds = 0.1;
inline constexpr double kTailCapSeconds = 30.0;

enum class TailEnd { Quiet, Cap, Fixed };

// A declared tail without end: rendering goes on to the cap.
inline constexpr std::uint64_t kEndlessTail = UINT64_MAX;

struct TailReport {
  std::uint64_t frames = 0;  // written after the input
  TailEnd end = TailEnd::Quiet;
  bool fixed = false;        // --tail gave the length
  std::uint64_t declared_frames = 0;  // the least tail the plug-ins declared; kEndlessTail for none
  double end_peak_dbfs = 0;  // the loudest sample of the last 100 ms written
};

class TailGate {
 public:
  using Sink = std::function<std::expected<void, std::string>(const float*, const float*, std::size_t)>;
  TailGate(std::uint64_t input_frames, std::uint32_t rate, std::optional<double> fixed_seconds, Sink sink);

  // Takes the next aligned frames of the chain and writes those that belong in the output.
  std::expected<void, std::string> take(const float* left, const float* right, std::size_t frames);
  // The tail the plug-ins declare, in frames after the input (kEndlessTail: without end), known once
  // the input has ended; the output goes on at least that long before its level may end it.
  void declare_tail(std::uint64_t frames) { declared_ = frames; }
  bool done() const { return done_; }
  std::uint64_t position() const { return position_; }  // aligned frames taken so far
  TailReport report() const;

 private:
  std::expected<void, std::string> write(const float* left, const float* right, std::size_t frames);
  std::expected<void, std::string> flush_held();

  std::uint64_t input_frames_;
  std::uint64_t limit_;        // the most frames the output may hold
  std::uint64_t quiet_frames_;
  bool fixed_;
  std::uint64_t declared_ = 0;
  Sink sink_;
  std::uint64_t position_ = 0;
  std::uint64_t written_ = 0;
  bool done_ = false;
  bool reached_quiet_ = false;
  std::vector<float> held_left_, held_right_;  // a quiet stretch after the input, kept until it ends
  std::vector<float> recent_peaks_;            // peak per written frame over the last 100 ms (ring)
  std::size_t recent_at_ = 0;
};

}  // namespace velt::drive
