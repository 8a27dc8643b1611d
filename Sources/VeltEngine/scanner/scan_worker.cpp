#include "scanner/scan_worker.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>

#include "scanner/scan_record.h"
#include "spawn_process.h"
#include "unique_fd.h"

namespace velt {
namespace {

constexpr std::size_t kReadSize = 4096;
constexpr std::size_t kOutputCap = std::size_t{16} << 20;

using Clock = std::chrono::steady_clock;

// The next wait: up to one step, never past the deadline; zero when the deadline has passed.
std::chrono::milliseconds next_wait(Clock::time_point deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
  return std::clamp(left, std::chrono::milliseconds(0), kScanWaitStep);
}

enum class Reading { kEnded, kTimedOut };

// Reads the worker's output until end of file, a read error, the deadline or a stop request.
Reading read_output(int fd, Clock::time_point deadline, const std::stop_token& stop, std::string& output) {
  char buffer[kReadSize];
  for (;;) {
    const auto wait = next_wait(deadline);
    if (wait.count() == 0 || stop.stop_requested()) return Reading::kTimedOut;
    pollfd ready{fd, POLLIN, 0};
    const int polled = ::poll(&ready, 1, static_cast<int>(wait.count()));
    if (polled <= 0) continue;  // a timeout or an interruption: the next step checks the deadline
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return Reading::kEnded;
    output.append(buffer, static_cast<std::size_t>(got));
    if (output.size() > kOutputCap) return Reading::kTimedOut;
  }
}

}  // namespace

int scan_wait_budget() {
  const char* text = std::getenv("VELT_SCAN_WAIT_BUDGET");
  if (!text) return kScanWaitBudget;
  int budget = 0;
  const auto [end, error] = std::from_chars(text, text + std::strlen(text), budget);
  if (error != std::errc() || *end != '\0' || budget < 1 || budget > kScanWaitBudget) return kScanWaitBudget;
  return budget;
}

std::vector<ScannedPlugin> run_scan_worker(const std::string& exe_path, const std::string& bundle_path, int budget,
                                           std::stop_token stop) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return {};
  const UniqueFd read_end(ends[0]);
  UniqueFd write_end(ends[1]);

  SpawnOptions options;
  options.arguments = {exe_path, "--scan-one", bundle_path};
  options.descriptors = {{write_end.get(), STDOUT_FILENO}};
  const auto pid = spawn_process(exe_path, options);
  write_end.reset();
  if (!pid) return {};

  // The budget is one deadline for the whole run (budget × 100 ms), so a worker that writes in many
  // small pieces is not cut short by the number of reads it takes, and one that closes its output but
  // does not end is held to the same limit.
  const Clock::time_point deadline = Clock::now() + budget * kScanWaitStep;
  std::string output;
  Reading reading = read_output(read_end.get(), deadline, stop, output);
  std::optional<int> status;
  while (reading == Reading::kEnded && !status && !stop.stop_requested()) {
    const auto wait = next_wait(deadline);
    status = wait_for_exit(*pid, wait);
    if (wait.count() == 0) break;
  }
  if (!status) {
    reading = Reading::kTimedOut;
    ::kill(*pid, SIGKILL);
    wait_for_exit(*pid);
  }
  if (reading == Reading::kTimedOut || !WIFEXITED(*status) || WEXITSTATUS(*status) != 0) return {};
  return parse_scan_output(output, bundle_path);
}

}  // namespace velt
