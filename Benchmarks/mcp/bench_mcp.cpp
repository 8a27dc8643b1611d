// velt-mcp as an agent's host meets it: a fresh process answering initialize, and tools/list on a
// running one. Goals: start to initialize response at most 5 ms median; tools/list under 1 ms.
#include "mcp_harness.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace velt::mcp::testing {
namespace {

using Clock = std::chrono::steady_clock;

const std::string kInitialize =
    R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"protocolVersion":"2025-11-25","capabilities":{},"clientInfo":{"name":"bench","version":"1"}}})"
    "\n";
const std::string kToolsList = R"({"jsonrpc":"2.0","id":1,"method":"tools/list"})"
                               "\n";

// Median and 90th percentile of the per-iteration times, in milliseconds, as counters.
void reportPercentiles(benchmark::State& state, std::vector<double> seconds) {
  if (seconds.empty()) return;
  std::sort(seconds.begin(), seconds.end());
  state.counters["median_ms"] = seconds[seconds.size() / 2] * 1e3;
  state.counters["p90_ms"] = seconds[seconds.size() * 9 / 10] * 1e3;
}

// CPU time (user and system) of all ended and reaped children so far, in seconds.
double childrenCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

// Starts `program`, sends the initialize line and waits for the first line back, per iteration.
void measureStartToFirstLine(benchmark::State& state, const std::string& program, std::string_view expected) {
  TestHome home;
  const std::vector<std::string> environment = environmentWith(home.environment());
  std::vector<double> samples;
  const double cpuBefore = childrenCpuSeconds();
  for (auto _ : state) {
    const auto start = Clock::now();
    ChildProcess server(program, environment);
    server.write(kInitialize);
    const std::optional<std::string> response = server.readLine();
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    if (!response || response->find(expected) == std::string::npos) {
      state.SkipWithError("no answer");
      break;
    }
    state.SetIterationTime(elapsed);
    samples.push_back(elapsed);
    server.closeInput();
    server.wait();
  }
  // The child's own work per start, which a busy machine does not inflate as it does the wall time.
  if (!samples.empty())
    state.counters["child_cpu_ms"] = (childrenCpuSeconds() - cpuBefore) * 1e3 / static_cast<double>(samples.size());
  reportPercentiles(state, std::move(samples));
}

void BM_StartToInitializeResponse(benchmark::State& state) {
  measureStartToFirstLine(state, veltMcpProgram(), "\"protocolVersion\":\"2025-11-25\"");
}
BENCHMARK(BM_StartToInitializeResponse)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(300);

// The floor on this machine: the same round trip through /bin/cat, which only echoes the line.
void BM_StartToEchoOfCatForComparison(benchmark::State& state) {
  measureStartToFirstLine(state, "/bin/cat", "initialize");
}
BENCHMARK(BM_StartToEchoOfCatForComparison)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(300);

void BM_ToolsListAnswered(benchmark::State& state) {
  TestHome home;
  ChildProcess server(veltMcpProgram(), environmentWith(home.environment()));
  server.write(kInitialize);
  server.readLine();
  std::vector<double> samples;
  for (auto _ : state) {
    const auto start = Clock::now();
    server.write(kToolsList);
    const std::optional<std::string> response = server.readLine();
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    if (!response || response->size() < 10000) {
      state.SkipWithError("no tools/list response");
      break;
    }
    state.SetIterationTime(elapsed);
    samples.push_back(elapsed);
  }
  reportPercentiles(state, std::move(samples));
  server.closeInput();
  server.wait();
}
BENCHMARK(BM_ToolsListAnswered)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(2000);

}  // namespace
}  // namespace velt::mcp::testing

BENCHMARK_MAIN();
