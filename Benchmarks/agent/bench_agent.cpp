// The app's agent socket and find_plugins: find_plugins answered from the kept scan of 200 installed
// plug-ins (goal: under 5 ms from the file, cold), the fingerprint of their folders that decides
// whether the kept scan stands, and the round trip of a trivial op through the channel against a bare
// echo server on a socket in the same run (goal: at most 2x).
#include "agent_channel.h"
#include "agent_client.h"
#include "agent_ops.h"
#include "bench_stats.h"
#include "kept_scan.h"
#include "plugin_catalogue.h"
#include "unique_fd.h"

#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace velt::agent;
using Clock = std::chrono::steady_clock;

constexpr int kPlugins = 200;
constexpr double kFindGoalMs = 5.0;
constexpr double kRoundTripGoal = 2.0;

std::uint64_t since(Clock::time_point start) {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count());
}

// 200 plug-ins as a scan lists them: most in one format, every third in CLAP and VST3 both.
std::vector<ScanEntry> installed_plugins() {
  static const char* kKinds[] = {"eq", "dynamics", "limiter", "reverb", "delay", ""};
  static const char* kWords[] = {"Compressor", "Equalizer", "Hall", "Tape Echo", "Maximizer", "Chorus", "Gate", "Saturator"};
  std::vector<ScanEntry> scan;
  for (int i = 0; i < kPlugins; ++i) {
    const std::string name = std::string("Studio ") + kWords[i % 8] + " " + std::to_string(i);
    const std::string maker = "Maker " + std::to_string(i % 17);
    const std::string kind = kKinds[i % 6];
    scan.push_back({i % 2 ? "clap" : "vst3", "/usr/lib/plugins/" + name, name + "-uid", name, maker, kind, i % 5 == 0});
    if (i % 3 == 0) scan.push_back({"vst3", "/usr/lib/vst3/" + name + ".vst3", name, name, maker, kind, false});
  }
  return scan;
}

void bench_find_plugins(const fs::path& folder) {
  const fs::path file = folder / "plugins.json";
  if (!save_kept_scan(file, KeptScan{"bench", installed_plugins()})) std::exit(1);
  velt::bench::print_header("find_plugins, 200 installed plug-ins");
  std::vector<std::uint64_t> cold, warm;
  for (int i = 0; i < 300; ++i) {
    const auto start = Clock::now();
    auto kept = load_kept_scan(file);
    const PluginCatalogue catalogue((**kept).plugins);
    const std::string reply = result_line(catalogue.findPlugins("compressor"));
    cold.push_back(since(start));
    if (reply.size() < 100) std::exit(1);
  }
  const PluginCatalogue catalogue((**load_kept_scan(file)).plugins);
  for (int i = 0; i < 3000; ++i) {
    const auto start = Clock::now();
    const std::string reply = result_line(catalogue.findPlugins(i % 2 ? "studio reverb" : ""));
    warm.push_back(since(start));
    if (reply.size() < 100) std::exit(1);
  }
  const auto cold_summary = velt::bench::summarize(cold);
  velt::bench::print_row("from the kept scan file (read, group, search)", cold_summary, 1e6, "ms");
  velt::bench::print_row("from the scan in memory (search, reply)", velt::bench::summarize(warm), 1e6, "ms");
  std::printf("  %-44s %9.3f ms goal < %.1f ms: %s\n", "median from the file", cold_summary.median_ns / 1e6, kFindGoalMs,
              cold_summary.median_ns / 1e6 < kFindGoalMs ? "met" : "NOT met");
}

// The check before a kept scan is trusted: 200 bundles (a VST3 bundle's folders and module, or a
// CLAP file) fingerprinted.
void bench_fingerprint(const fs::path& folder) {
  const fs::path vst3 = folder / "vst3", clap = folder / "clap";
  for (int i = 0; i < kPlugins; ++i) {
    if (i % 2) {
      fs::create_directories(clap);
      std::ofstream(clap / ("P" + std::to_string(i) + ".clap")) << "x";
    } else {
      const fs::path module = vst3 / ("P" + std::to_string(i) + ".vst3") / "Contents" / "x86_64-linux";
      fs::create_directories(module);
      std::ofstream(module / ("P" + std::to_string(i) + ".so")) << "x";
    }
  }
  std::vector<std::uint64_t> samples;
  for (int i = 0; i < 300; ++i) {
    const auto start = Clock::now();
    const std::string fingerprint = plugin_folders_fingerprint({vst3, clap});
    samples.push_back(since(start));
    if (fingerprint.size() != 16) std::exit(1);
  }
  velt::bench::print_row("plug-in folders fingerprinted (200 bundles)", velt::bench::summarize(samples), 1e6, "ms");
}

// A bare server: accept, read one line, write it back, close; nothing else.
void serve_echo(int listening, int count) {
  for (int i = 0; i < count; ++i) {
    velt::UniqueFd fd(::accept4(listening, nullptr, nullptr, SOCK_CLOEXEC));
    std::string line;
    char chunk[4096];
    for (ssize_t got; line.find('\n') == std::string::npos && (got = ::recv(fd.get(), chunk, sizeof chunk, 0)) > 0;)
      line.append(chunk, static_cast<std::size_t>(got));
    ::send(fd.get(), line.data(), line.size(), MSG_NOSIGNAL);
  }
}

void bench_round_trip(const fs::path& folder) {
  constexpr int kRounds = 3000;
  velt::bench::print_header("one request through the agent socket");
  // The floor: the bare echo server.
  const fs::path echo_path = folder / "echo.sock";
  velt::UniqueFd echo(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", echo_path.c_str());
  if (::bind(echo.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || ::listen(echo.get(), 64) != 0) std::exit(1);
  std::vector<std::uint64_t> bare;
  {
    std::jthread server(serve_echo, echo.get(), kRounds);
    for (int i = 0; i < kRounds; ++i) {
      const auto start = Clock::now();
      const auto reply = ask_agent(echo_path, "status", Json::object());
      bare.push_back(since(start));
      if (!reply) std::exit(1);
    }
  }
  // The channel with the op table, "status" answering a small object.
  OpTable table = agent_op_table();
  table.setHandler("status", [](const Json&) -> OpResult { return Json{{"state", "Processing"}, {"bufferSize", 256}}; });
  auto socket = listen_agent_socket(folder / "Velt");
  if (!socket) std::exit(1);
  const fs::path path = socket->path();
  AgentChannel channel(std::move(*socket), [&](std::string_view line) { return table.serve(line); });
  std::vector<std::uint64_t> served;
  for (int i = 0; i < kRounds; ++i) {
    const auto start = Clock::now();
    const auto reply = ask_agent(path, "status", Json::object());
    served.push_back(since(start));
    if (!reply || reply->isError) std::exit(1);
  }
  const auto bare_summary = velt::bench::summarize(bare);
  const auto served_summary = velt::bench::summarize(served);
  velt::bench::print_row("bare echo server", bare_summary);
  velt::bench::print_row("agent channel, status", served_summary);
  velt::bench::print_ratio("channel / echo (median)", served_summary.median_ns / bare_summary.median_ns, kRoundTripGoal);
}

}  // namespace

int main() {
  char pattern[] = "/tmp/velt-bench-agent-XXXXXX";
  if (!::mkdtemp(pattern)) return 1;
  const fs::path folder = pattern;
  bench_find_plugins(folder);
  bench_fingerprint(folder);
  bench_round_trip(folder);
  std::error_code ignored;
  fs::remove_all(folder, ignored);
  return 0;
}
