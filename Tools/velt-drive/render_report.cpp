#include "render_report.h"

#include <cmath>

namespace velt::drive {
namespace {

Json decibels(double dbfs) { return std::isfinite(dbfs) ? Json(std::round(dbfs * 100) / 100) : Json(nullptr); }

std::string seconds_text(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f s", seconds);
  return text;
}

std::string dbfs_text(double dbfs) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f dBFS", dbfs);
  return std::isfinite(dbfs) ? text : "silence";
}

const char* tail_end_word(TailEnd end) { return end == TailEnd::Quiet ? "quiet" : end == TailEnd::Cap ? "cap" : "fixed"; }

// Why the render ended where it did.
std::string tail_text(const TailReport& tail, std::uint32_t rate) {
  const double seconds = static_cast<double>(tail.frames) / rate;
  const std::string cut = "; the output was still at " + dbfs_text(tail.end_peak_dbfs) + " there: cut, not faded";
  const bool loud_end = tail.end_peak_dbfs >= kTailQuietDbfs;
  const std::string declared = tail.declared_frames == kEndlessTail ? "the plug-ins declare a tail without end"
                               : tail.declared_frames    ? "the plug-ins declare a tail of " +
                                                            seconds_text(static_cast<double>(tail.declared_frames) / rate)
                                                          : "";
  switch (tail.end) {
    case TailEnd::Quiet:
      if (!declared.empty())
        return seconds_text(seconds) + " after the input: " + declared + ", then the output stayed below -90 dBFS for 100 ms";
      return tail.frames == 0 ? "none: the output was quiet (below -90 dBFS) when the input ended"
                              : seconds_text(seconds) + " after the input, until the output stayed below -90 dBFS for 100 ms";
    case TailEnd::Cap:
      return seconds_text(seconds) + " after the input: " + (declared.empty() ? "" : declared + "; ") + "stopped at the 30 s cap" + cut;
    case TailEnd::Fixed:
      return seconds_text(seconds) + " after the input (--tail)" + (loud_end ? cut : "");
  }
  return "";
}

Json chain_json(const ChainSession& session) {
  Json chain = Json::array();
  for (const auto& slot : session.slots())
    chain.push_back({{"slot", slot.id}, {"name", slot.name}, {"path", slot.plugin.path}, {"uid", slot.plugin.uid}});
  return chain;
}

}  // namespace

void RenderReport::chain(const ChainSession& session, const RenderRequest& request) const {
  if (json_) return;
  std::fprintf(to_, "engine:  %s\n", request.session.engine_path.c_str());
  if (session.slots().empty()) std::fprintf(to_, "chain:   (empty: the signal passes through unchanged)\n");
  for (const auto& slot : session.slots()) {
    std::fprintf(to_, "%s %d. %s  (%s%s%s)\n", slot.id == 1 ? "chain:  " : "        ", slot.id, slot.name.c_str(),
                 slot.plugin.path.c_str(), slot.plugin.uid.empty() ? "" : "#", slot.plugin.uid.c_str());
  }
}

void RenderReport::step(const char* label, const std::string& text) const {
  if (!json_) std::fprintf(to_, "%-8s %s\n", label, text.c_str());
}

void RenderReport::warning(const std::string& text) const { std::fprintf(stderr, "velt-drive render: warning: %s\n", text.c_str()); }

void RenderReport::summary(const ChainSession& session, const RenderRequest& request, const StreamResult& result,
                           std::uint64_t clipped) const {
  const std::uint32_t rate = request.session.rate;
  const double in_seconds = static_cast<double>(result.input_frames) / rate;
  const double out_seconds = static_cast<double>(result.output_frames) / rate;
  const double realtime_factor = result.seconds_taken > 0 ? out_seconds / result.seconds_taken : 0.0;
  if (json_) {
    Json changes = Json::array();
    for (const auto& c : result.latency_changes)
      changes.push_back({{"atSeconds", c.at_seconds}, {"fromFrames", c.from_frames}, {"toFrames", c.to_frames}});
    const Json summary = {
        {"chain", chain_json(session)},
        {"input", {{"path", request.in ? Json(*request.in) : Json(nullptr)}, {"frames", result.input_frames},
                   {"seconds", in_seconds}, {"rate", rate}, {"peakDbfs", decibels(result.input_levels.peak_dbfs)},
                   {"rmsDbfs", decibels(result.input_levels.rms_dbfs)}}},
        {"output", {{"path", request.out}, {"format", request.format.describe()}, {"frames", result.output_frames},
                    {"seconds", out_seconds}, {"peakDbfs", decibels(result.output_levels.peak_dbfs)},
                    {"rmsDbfs", decibels(result.output_levels.rms_dbfs)}, {"clippedSamples", clipped}}},
        {"latency", {{"frames", result.latency_frames}, {"seconds", static_cast<double>(result.latency_frames) / rate},
                     {"compensated", request.stream.compensate_latency}, {"changes", changes}}},
        {"tail", {{"frames", result.tail.frames}, {"seconds", static_cast<double>(result.tail.frames) / rate},
                  {"mode", result.tail.fixed ? "fixed" : "auto"}, {"end", tail_end_word(result.tail.end)},
                  {"declaredFrames", result.tail.declared_frames == kEndlessTail ? Json(-1) : Json(result.tail.declared_frames)},
                  {"endPeakDbfs", decibels(result.tail.end_peak_dbfs)}}},
        {"periods", {{"count", result.periods}, {"frames", request.stream.period}, {"lockBusy", result.lock_busy},
                     {"nonFinite", result.silenced_non_finite}, {"realtime", request.stream.realtime}}},
        {"time", {{"seconds", result.seconds_taken}, {"realtimeFactor", realtime_factor}}},
    };
    std::fprintf(to_, "%s\n", summary.dump().c_str());
    return;
  }
  const std::string source = request.in ? *request.in : "generated test signal, " + seconds_text(in_seconds);
  std::fprintf(to_, "input:   %s   (%s)\n", describe_levels(result.input_levels).c_str(), source.c_str());
  std::fprintf(to_, "output:  %s   (%s, %s, %s)\n", describe_levels(result.output_levels).c_str(), request.out.c_str(),
               request.format.describe().c_str(), seconds_text(out_seconds).c_str());
  const std::string latency = std::to_string(result.latency_frames) + " frames (" +
                              seconds_text(static_cast<double>(result.latency_frames) / rate) + ")";
  std::fprintf(to_, "latency: %s, %s\n", latency.c_str(),
               request.stream.compensate_latency ? "compensated: the output lines up with the input"
                                                 : "not compensated (--no-latency-compensation)");
  for (const auto& c : result.latency_changes)
    std::fprintf(to_, "         changed from %llu to %llu frames at %s; lined up through the change\n",
                 static_cast<unsigned long long>(c.from_frames), static_cast<unsigned long long>(c.to_frames),
                 seconds_text(c.at_seconds).c_str());
  std::fprintf(to_, "tail:    %s\n", tail_text(result.tail, rate).c_str());
  std::fprintf(to_, "periods: %llu of %u frames at %u Hz%s; took %s (%.1fx real time)\n",
               static_cast<unsigned long long>(result.periods), request.stream.period, rate,
               request.stream.realtime ? ", paced in real time" : "", seconds_text(result.seconds_taken).c_str(),
               realtime_factor);
  if (clipped)
    std::fprintf(to_, "note:    %llu samples beyond full scale were clipped in the %d-bit output\n",
                 static_cast<unsigned long long>(clipped), request.format.bits);
  if (result.lock_busy)
    std::fprintf(to_, "note:    %llu periods were skipped while the chain changed\n",
                 static_cast<unsigned long long>(result.lock_busy));
}

}  // namespace velt::drive
