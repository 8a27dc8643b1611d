#include "render_stream.h"

#include <algorithm>
#include <cstring>
#include <thread>

#include "interruption.h"
#include "latency_alignment.h"
#include "progress_bar.h"

namespace velt::drive {

Millis period_limit(std::uint32_t frames, std::uint32_t rate, std::size_t plugins) {
  constexpr double kSlowestShare = 50.0;
  const double seconds = 2.0 + kSlowestShare * static_cast<double>(plugins) * frames / rate;
  return Millis(static_cast<std::int64_t>(seconds * 1000.0));
}

std::expected<StreamResult, std::string> render_stream(ChainSession& session, AudioSource& source, OutputFile& output,
                                                       const StreamSettings& settings) {
  const std::uint32_t period = settings.period;
  const std::uint32_t rate = source.rate();
  const Millis limit = period_limit(period, rate, session.slots().size());
  SharedBlock& block = session.block();
  StreamResult result;
  result.input_frames = source.frames();
  result.latency_frames = session.latency_frames(rate);
  LatencyAlignment alignment(settings.compensate_latency ? result.latency_frames : 0);
  std::uint64_t total_latency = result.latency_frames;

  LevelMeter input_meter, output_meter;
  TailGate gate(source.frames(), rate, settings.tail_seconds, [&](const float* left, const float* right, std::size_t frames) {
    output_meter.add(left, right, frames);
    result.output_frames += frames;
    return output.write(left, right, frames);
  });
  std::vector<float> silence(period, 0.0f);

  ProgressBar progress("rendering");
  const double total_seconds = static_cast<double>(source.frames()) / rate;
  const auto period_length = std::chrono::duration<double>(static_cast<double>(period) / rate);
  const auto started = std::chrono::steady_clock::now();
  std::uint64_t read_frames = 0;
  bool input_ended = source.frames() == 0;
  bool tail_declared = false;

  while (!gate.done()) {
    if (interruption()) return std::unexpected(interrupted_text() + "; no output was kept");
    float* in_left = block.input(0, 0);
    float* in_right = block.input(0, 1);
    std::size_t got = 0;
    if (!input_ended) {
      auto read = source.read(in_left, in_right, period);
      if (!read) return std::unexpected(read.error());
      got = *read;
      input_meter.add(in_left, in_right, got);
      read_frames += got;
      input_ended = got < period;
    }
    std::fill(in_left + got, in_left + period, 0.0f);  // after the input: silence, for the tail
    std::fill(in_right + got, in_right + period, 0.0f);

    if (settings.realtime)
      std::this_thread::sleep_until(started + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                  period_length * static_cast<double>(result.periods)));
    if (!block.run_period(period, 1, limit)) {
      if (auto status = session.engine().wait_exit(Millis(0)))
        return std::unexpected("the engine ended with status " + std::to_string(*status) + " during period " +
                               std::to_string(result.periods));
      return std::unexpected("the engine did not complete period " + std::to_string(result.periods) + " within " +
                             std::to_string(limit.count()) + " ms");
    }
    ++result.periods;
    const std::uint32_t status = block.status();
    if (status & 2) return std::unexpected(session.process_failure(result.periods, status));
    if (status & 1) ++result.lock_busy;
    if (status & 4) ++result.silenced_non_finite;

    if (settings.compensate_latency) {
      // Asked after every period, so a change is placed in the period that made it.
      auto steps = session.poll_latency(rate);
      if (!steps) return std::unexpected(steps.error());
      const std::uint64_t period_start = (result.periods - 1) * period;
      for (const auto& step : *steps) {
        const std::uint64_t shows_at = period_start + session.latency_frames(rate, step.index + 1);
        const std::uint64_t from = total_latency;
        total_latency = static_cast<std::uint64_t>(std::max<std::int64_t>(0, static_cast<std::int64_t>(from) + step.delta));
        result.latency_changes.push_back({static_cast<double>(shows_at - std::min(shows_at, from)) / rate, from, total_latency});
        alignment.change_at(shows_at, step.delta);
      }
    }
    if (!session.poll_events().empty() || std::ranges::any_of(session.slots(), &SlotInfo::failed))
      return std::unexpected(session.process_failure(result.periods, status));
    if (input_ended && !tail_declared && !settings.tail_seconds) {
      // The tail the plug-ins declare with the settings the input ended on; it follows the input's end.
      auto declared = session.declared_tail();
      if (!declared) return std::unexpected(declared.error());
      gate.declare_tail(declared->value_or(kEndlessTail));
      tail_declared = true;
    }
    for (const auto& span : alignment.align(period)) {
      for (std::uint64_t insert = span.silence; insert > 0 && !gate.done();) {
        const auto frames = static_cast<std::size_t>(std::min<std::uint64_t>(insert, period));
        if (auto taken = gate.take(silence.data(), silence.data(), frames); !taken) return std::unexpected(taken.error());
        insert -= frames;
      }
      if (span.count > 0 && !gate.done()) {
        if (auto taken = gate.take(block.output(0) + span.from, block.output(1) + span.from, span.count); !taken)
          return std::unexpected(taken.error());
      }
    }
    if (read_frames < source.frames() || !input_ended)
      progress.update(static_cast<double>(read_frames) / rate, total_seconds);
    else
      progress.tail(static_cast<double>(gate.position()) / rate - total_seconds);
  }
  result.tail = gate.report();
  result.input_levels = input_meter.levels();
  result.output_levels = output_meter.levels();
  result.seconds_taken = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  return result;
}

}  // namespace velt::drive
