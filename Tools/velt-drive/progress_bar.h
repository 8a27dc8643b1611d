// A one-line progress bar on standard error, drawn only when standard error is a terminal: how far
// the input is, and the time left at the pace so far; then how much tail follows.
#pragma once

#include <chrono>
#include <string>

namespace velt::drive {

class ProgressBar {
 public:
  explicit ProgressBar(std::string label);
  ~ProgressBar();  // ends the line if one was drawn
  // Redraws at most every 50 ms, and always at 100 %.
  void update(double done_seconds, double total_seconds);
  // After the input: the tail rendered so far.
  void tail(double seconds);

 private:
  bool due(bool always);
  std::string label_;
  bool enabled_;
  bool drawn_ = false;
  std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point last_draw_{};
};

}  // namespace velt::drive
