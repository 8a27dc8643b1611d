// velt-drive render on 10 minutes of stereo audio through the demo's chain (ZamCompX2 → ZaMultiCompX2 →
// ZaMaximX2, CLAP) at its default period, against the floor: the same three plug-ins called directly in
// this process at the same block size, reading and writing the same files with the same code. Both
// sides run in alternating rounds. Then velt-drive's peak resident memory (its own and its engine's) on
// a 1-minute and on the 10-minute file: streaming keeps it the same.
#include <pthread.h>
#include <unistd.h>
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "audio_source.h"
#include "bench_stats.h"
#include "child_process.h"
#include "direct_chain.h"
#include "output_file.h"
#include "render_request.h"
#include "test_signal.h"

namespace {

using namespace velt;
namespace fs = std::filesystem;

constexpr std::uint32_t kRate = 48000;
constexpr std::uint32_t kPeriod = drive::kOfflinePeriod;  // velt-drive's default, and the direct block size
constexpr int kRounds = 3;
const char* const kPluginNames[] = {"ZamCompX2", "ZaMultiCompX2", "ZaMaximX2"};

std::vector<std::string> chain_paths() {
  std::vector<std::string> paths;
  for (const char* name : kPluginNames) paths.push_back(std::string(VELT_TRIXIE_ROOT) + "/usr/lib/clap/" + name + ".clap");
  return paths;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The generated test signal as a 32-bit float WAV file of `seconds`.
bool write_input(const std::string& path, double seconds) {
  auto output = drive::OutputFile::open(path, drive::OutputFormat{}, kRate);
  if (!output) return false;
  drive::TestSignal signal(kRate);
  std::vector<float> left(kPeriod), right(kPeriod);
  for (auto left_frames = static_cast<std::uint64_t>(seconds * kRate); left_frames > 0;) {
    const auto frames = static_cast<std::size_t>(std::min<std::uint64_t>(kPeriod, left_frames));
    signal.fill(left.data(), right.data(), frames);
    if (!output->write(left.data(), right.data(), frames)) return false;
    left_frames -= frames;
  }
  return output->commit().has_value();
}

// The floor: read, the three plug-ins, write, all in this process. Seconds taken, or a negative value.
double render_directly(const std::string& in, const std::string& out) {
  auto chain = bench::DirectChain::open(chain_paths(), kRate, kPeriod);
  if (!chain) return std::fprintf(stderr, "direct: %s\n", chain.error().c_str()), -1;
  const auto start = std::chrono::steady_clock::now();
  auto input = drive::open_sound_file(in, std::nullopt);
  auto output = drive::OutputFile::open(out, drive::OutputFormat{}, kRate);
  if (!input || !output) return std::fprintf(stderr, "direct: cannot open the files\n"), -1;
  std::vector<float> left(kPeriod), right(kPeriod);
  for (;;) {
    auto got = input->source->read(left.data(), right.data(), kPeriod);
    if (!got || *got == 0) break;
    chain->process(left.data(), right.data(), left.data(), right.data(), static_cast<std::uint32_t>(*got));
    if (!output->write(left.data(), right.data(), *got)) return -1;
  }
  if (!output->commit()) return -1;
  return seconds_since(start);
}

// velt-drive render of `in` at its defaults; nothing when it failed.
std::optional<bench::ChildExit> render_with_velt_drive(const std::string& in, const std::string& out) {
  std::vector<std::string> args = {VELT_DRIVE_PROGRAM, "render", "--in", in, "--out", out};
  for (const auto& path : chain_paths()) args.insert(args.end(), {"--plugin", path});
  return bench::run_to_exit(args);
}

}  // namespace

int main() {
  sched_param param{};
  param.sched_priority = (sched_get_priority_min(SCHED_FIFO) + sched_get_priority_max(SCHED_FIFO)) * 7 / 10;
  const int realtime = pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);

  const fs::path dir = fs::temp_directory_path() / ("velt-bench-render-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string long_in = (dir / "ten-minutes.wav").string(), short_in = (dir / "one-minute.wav").string();
  const std::string out = (dir / "out.wav").string();
  int status = 0;
  if (!write_input(long_in, 600.0) || !write_input(short_in, 60.0)) {
    std::fprintf(stderr, "cannot write the input files in %s\n", dir.c_str());
    status = 1;
  }

  std::vector<std::uint64_t> direct_ns, drive_ns;
  long long_peak = 0;
  for (int round = 0; round < kRounds && status == 0; ++round) {
    const double direct = render_directly(long_in, out);
    const auto drive = render_with_velt_drive(long_in, out);
    if (direct < 0 || !drive) {
      std::fprintf(stderr, "round %d failed\n", round);
      status = 1;
      break;
    }
    direct_ns.push_back(static_cast<std::uint64_t>(direct * 1e9));
    drive_ns.push_back(drive->ns);
    long_peak = std::max(long_peak, drive->peak_rss_kib);
  }
  const auto short_run = status == 0 ? render_with_velt_drive(short_in, out) : std::nullopt;
  fs::remove_all(dir);
  if (status != 0 || !short_run) return 1;

  const auto direct = bench::summarize(direct_ns), drive = bench::summarize(drive_ns);
  bench::print_header("10 minutes of stereo audio at 48 kHz through ZamCompX2 -> ZaMultiCompX2 -> ZaMaximX2 (CLAP), "
                      "4096-frame periods");
  bench::print_row("direct: read, live_process x3, write", direct, 1e9, "s");
  bench::print_row("velt-drive render (engine start included)", drive, 1e9, "s");
  bench::print_ratio("median ratio velt-drive / direct", drive.median_ns / direct.median_ns, 1.10);
  std::printf("  %-44s %9.1f    (x real time)\n", "velt-drive speed", 600.0 / (drive.median_ns / 1e9));
  std::printf("  %-44s %9.1f MiB\n", "peak resident memory, 1-minute file", short_run->peak_rss_kib / 1024.0);
  std::printf("  %-44s %9.1f MiB\n", "peak resident memory, 10-minute file", long_peak / 1024.0);
  bench::print_ratio("peak memory ratio 10 min / 1 min", static_cast<double>(long_peak) / short_run->peak_rss_kib, 1.05);
  std::printf("  (this process's real-time request: %s)\n",
              realtime == 0 ? "granted" : ("refused, error " + std::to_string(realtime)).c_str());
  return 0;
}
