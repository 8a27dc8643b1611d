#include "progress_bar.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace velt::drive {

ProgressBar::ProgressBar(std::string label) : label_(std::move(label)), enabled_(::isatty(STDERR_FILENO) == 1) {}

ProgressBar::~ProgressBar() {
  if (drawn_) std::fputc('\n', stderr);
}

void ProgressBar::update(double done_seconds, double total_seconds) {
  if (!enabled_) return;
  const double fraction = total_seconds > 0 ? std::clamp(done_seconds / total_seconds, 0.0, 1.0) : 1.0;
  auto now = std::chrono::steady_clock::now();
  if (fraction < 1.0 && drawn_ && now - last_draw_ < std::chrono::milliseconds(50)) return;
  last_draw_ = now;
  constexpr int kWidth = 40;
  const int filled = static_cast<int>(fraction * kWidth);
  std::string bar(static_cast<std::size_t>(filled), '#');
  bar.resize(kWidth, '.');
  std::fprintf(stderr, "\r%s [%s] %3d%%  %.1f / %.1f s", label_.c_str(), bar.c_str(), static_cast<int>(fraction * 100),
               done_seconds, total_seconds);
  std::fflush(stderr);
  drawn_ = true;
}

}  // namespace velt::drive
