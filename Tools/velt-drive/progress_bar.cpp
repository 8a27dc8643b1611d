#include "progress_bar.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace velt::drive {

ProgressBar::ProgressBar(std::string label) : label_(std::move(label)), enabled_(::isatty(STDERR_FILENO) == 1) {}

ProgressBar::~ProgressBar() {
  if (drawn_) std::fputc('\n', stderr);
}

bool ProgressBar::due(bool always) {
  if (!enabled_) return false;
  auto now = std::chrono::steady_clock::now();
  if (!always && drawn_ && now - last_draw_ < std::chrono::milliseconds(50)) return false;
  last_draw_ = now;
  drawn_ = true;
  return true;
}

void ProgressBar::update(double done_seconds, double total_seconds) {
  const double fraction = total_seconds > 0 ? std::clamp(done_seconds / total_seconds, 0.0, 1.0) : 1.0;
  if (!due(fraction >= 1.0)) return;
  constexpr int kWidth = 40;
  std::string bar(static_cast<std::size_t>(fraction * kWidth), '#');
  bar.resize(kWidth, '.');
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
  const double left = fraction > 0 ? elapsed * (1.0 - fraction) / fraction : 0.0;
  std::fprintf(stderr, "\r%s [%s] %3d%%  %.1f / %.1f s  %.0f s left  ", label_.c_str(), bar.c_str(),
               static_cast<int>(fraction * 100), done_seconds, total_seconds, left);
  std::fflush(stderr);
}

void ProgressBar::tail(double seconds) {
  if (!due(false)) return;
  std::fprintf(stderr, "\r%s the tail: %.1f s after the input%30s", label_.c_str(), seconds, "");
  std::fflush(stderr);
}

}  // namespace velt::drive
