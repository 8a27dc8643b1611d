// Figures of a benchmark: median, 99th percentile and mean of samples in nanoseconds, and the table rows
// the engine benchmarks print.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace velt::bench {

struct Summary {
  double median_ns = 0;
  double p99_ns = 0;
  double mean_ns = 0;
  std::size_t count = 0;
};

inline Summary summarize(std::vector<std::uint64_t> samples) {
  Summary s;
  s.count = samples.size();
  if (samples.empty()) return s;
  std::sort(samples.begin(), samples.end());
  auto at = [&](double q) { return static_cast<double>(samples[static_cast<std::size_t>(q * (samples.size() - 1))]); };
  s.median_ns = at(0.5);
  s.p99_ns = at(0.99);
  double sum = 0;
  for (auto v : samples) sum += static_cast<double>(v);
  s.mean_ns = sum / static_cast<double>(samples.size());
  return s;
}

inline void print_header(const char* title) {
  std::printf("\n%s\n", title);
  std::printf("  %-44s %12s %12s %12s %8s\n", "", "median", "p99", "mean", "n");
}

inline void print_row(const std::string& name, const Summary& s, double unit_ns = 1000.0, const char* unit = "us") {
  std::printf("  %-44s %9.2f %-2s %9.2f %-2s %9.2f %-2s %8zu\n", name.c_str(), s.median_ns / unit_ns, unit,
              s.p99_ns / unit_ns, unit, s.mean_ns / unit_ns, unit, s.count);
}

// "ratio 1.07 (goal <= 1.30): met"
inline void print_ratio(const std::string& name, double ratio, double goal) {
  std::printf("  %-44s %9.3f    goal <= %.2f: %s\n", name.c_str(), ratio, goal, ratio <= goal ? "met" : "NOT met");
}

// "  name   1.003    (rounds: 0.981 / 0.995 / 1.003 / 1.010 / 1.031, spread 0.050)": the median of
// per-round figures, then their smallest, quartiles, median and largest, and largest minus smallest.
inline void print_spread(const std::string& name, std::vector<double> rounds) {
  if (rounds.empty()) return;
  std::sort(rounds.begin(), rounds.end());
  auto at = [&](double q) { return rounds[static_cast<std::size_t>(q * static_cast<double>(rounds.size() - 1) + 0.5)]; };
  std::printf("  %-44s %9.3f    (rounds: %.3f / %.3f / %.3f / %.3f / %.3f, spread %.3f)\n", name.c_str(), at(0.5),
              rounds.front(), at(0.25), at(0.5), at(0.75), rounds.back(), rounds.back() - rounds.front());
}

}  // namespace velt::bench
