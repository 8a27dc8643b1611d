// Editor windows: "open-editor" to "editor-opened" for a zam plug-in's own editor, CLAP and VST3, the
// first window of an engine (the window module, GTK and the fonts load then) and a later one. The floor
// is a ping answered by the same engine. Needs an X display: run under xvfb-run when there is none.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_stats.h"
#include "engine_client.h"
#include "shim.h"

namespace {

using namespace velt;

constexpr int kEngines = 5;         // first windows measured, one per engine start
constexpr int kLaterPerEngine = 8;  // later windows per engine

struct Figures {
  std::vector<std::uint64_t> first_ns, later_ns, floor_ns;
};

// Sends `command` and waits for the event `answer`; the time in between, or 0 on failure.
std::uint64_t timed(client::EngineProcess& engine, const client::Json& command, const char* answer) {
  const std::uint64_t t0 = velt_now_ns();
  engine.send(command);
  if (!engine.wait_event(answer, client::Millis(20000))) return 0;
  return velt_now_ns() - t0;
}

bool measure(const std::string& plugin, Figures& figures) {
  for (int run = 0; run < kEngines; ++run) {
    auto engine = client::EngineProcess::start(client::default_engine_path());
    if (!engine || !engine->wait_event("ready")) return false;
    engine->send({{"cmd", "add-slot"}, {"id", 1}, {"path", plugin}, {"uid", ""}});
    if (!engine->wait_event("slot-added")) return false;
    for (int open = 0; open <= kLaterPerEngine; ++open) {
      const std::uint64_t ns = timed(*engine, {{"cmd", "open-editor"}, {"id", 1}}, "editor-opened");
      if (ns == 0) return false;
      (open == 0 ? figures.first_ns : figures.later_ns).push_back(ns);
      figures.floor_ns.push_back(timed(*engine, {{"cmd", "ping"}}, "pong"));
      if (timed(*engine, {{"cmd", "close-editor"}, {"id", 1}}, "editor-closed") == 0) return false;
    }
    engine->close_channel();
    if (engine->wait_exit(client::Millis(10000)) != 0) return false;
  }
  return true;
}

}  // namespace

int main() {
  if (std::getenv("DISPLAY") == nullptr) return std::fprintf(stderr, "no X display: run under xvfb-run -a\n"), 1;
  const std::string root = std::string(VELT_TRIXIE_ROOT) + "/usr/lib/";
  for (const char* plugin : {"clap/ZamCompX2.clap", "vst3/ZamCompX2.vst3"}) {
    Figures figures;
    if (!measure(root + plugin, figures)) return std::fprintf(stderr, "%s: an editor did not open\n", plugin), 1;
    const auto floor = bench::summarize(figures.floor_ns);
    const auto first = bench::summarize(figures.first_ns);
    const auto later = bench::summarize(figures.later_ns);
    bench::print_header((std::string("Editor of ") + plugin).c_str());
    bench::print_row("ping to pong (floor)", floor, 1e6, "ms");
    bench::print_row("open-editor to editor-opened, first window", first, 1e6, "ms");
    bench::print_row("open-editor to editor-opened, later window", later, 1e6, "ms");
    std::printf("  %-44s %9.1f x floor\n", "first window", first.median_ns / floor.median_ns);
    std::printf("  %-44s %9.1f x floor\n", "later window", later.median_ns / floor.median_ns);
  }
  return 0;
}
