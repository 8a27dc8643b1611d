#include "bundle_listing.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string_view>

#include "spawn_process.h"
#include "unique_fd.h"

namespace velt::drive {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kWorkerTime = std::chrono::seconds(20);
constexpr std::size_t kOutputCap = std::size_t{1} << 20;

// The worker's standard output until it closes it, the deadline passes or the cap is reached.
std::string read_until_end(int fd, Clock::time_point deadline) {
  std::string output;
  char buffer[4096];
  while (output.size() < kOutputCap) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) break;
    pollfd ready{fd, POLLIN, 0};
    if (::poll(&ready, 1, static_cast<int>(left)) <= 0) continue;
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    output.append(buffer, static_cast<std::size_t>(got));
  }
  return output;
}

// Records are lines of six tab-separated fields: format, uid, name, vendor, category, presets.
std::vector<BundleEntry> parse_records(std::string_view output) {
  std::vector<BundleEntry> entries;
  for (std::size_t start = 0, end; (end = output.find('\n', start)) != std::string_view::npos; start = end + 1) {
    std::vector<std::string_view> fields;
    std::string_view line = output.substr(start, end - start);
    for (std::size_t from = 0;;) {
      const std::size_t tab = line.find('\t', from);
      fields.push_back(line.substr(from, tab == std::string_view::npos ? std::string_view::npos : tab - from));
      if (tab == std::string_view::npos) break;
      from = tab + 1;
    }
    if (fields.size() == 6) entries.push_back({std::string(fields[1]), std::string(fields[2])});
  }
  return entries;
}

}  // namespace

std::expected<std::vector<BundleEntry>, std::string> list_bundle(const std::string& engine_path,
                                                                 const std::string& bundle_path) {
  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return std::unexpected(std::string("pipe failed: ") + std::strerror(errno));
  UniqueFd read_end(pipe_fds[0]);
  UniqueFd write_end(pipe_fds[1]);
  SpawnOptions options;
  options.arguments = {engine_path, "--scan-one", bundle_path};
  options.descriptors = {{write_end.get(), STDOUT_FILENO}};
  const auto pid = spawn_process(engine_path, options);
  if (!pid) return std::unexpected("cannot start " + engine_path + ": " + pid.error());
  write_end.reset();
  const std::string output = read_until_end(read_end.get(), Clock::now() + kWorkerTime);
  if (!wait_for_exit(*pid, std::chrono::milliseconds(0))) {
    ::kill(*pid, SIGKILL);
    wait_for_exit(*pid);
  }
  return parse_records(output);
}

std::string several_plugins_text(const std::string& bundle_path, const std::vector<BundleEntry>& entries) {
  std::string text = "the bundle holds " + std::to_string(entries.size()) + " plug-ins; name one as PATH#UID:";
  for (const BundleEntry& entry : entries)
    text += "\n  " + bundle_path + "#" + entry.uid + (entry.name.empty() ? "" : "   (" + entry.name + ")");
  return text;
}

}  // namespace velt::drive
