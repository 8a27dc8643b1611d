// A server built on the app's agent channel for the tests and benchmarks: it listens where Velt does
// (its data folder from XDG_DATA_HOME or HOME), answers "status" with a fixed status, "find_plugins"
// from the kept scan "plugins.json" in the data folder, and "quit_velt" by ending; every other op says
// this Velt cannot do it yet. Prints "ready" once listening. `--ask OP [ARGS-JSON]` is Velt's own
// --ask. Another server already listening makes it say so and end with status 1, as Velt does.
#include "agent_channel.h"
#include "agent_ops.h"
#include "ask_command.h"
#include "data_folder.h"
#include "kept_scan.h"
#include "plugin_catalogue.h"

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <optional>
#include <vector>

int main(int argc, char** argv) {
  using namespace velt::agent;
  const std::filesystem::path folder = data_folder();
  if (argc >= 2 && std::string_view(argv[1]) == "--ask") {
    const std::vector<std::string> words(argv + 2, argv + argc);
    return run_ask(words, agent_socket_path(folder), std::cout, std::cerr);
  }

  // SIGTERM, SIGINT and quit_velt end the server: the signals are taken by sigwait below.
  sigset_t ending;
  sigemptyset(&ending);
  sigaddset(&ending, SIGTERM);
  sigaddset(&ending, SIGINT);
  pthread_sigmask(SIG_BLOCK, &ending, nullptr);

  auto socket = listen_agent_socket(folder);
  if (!socket) {
    std::cerr << socket.error().message << "\n";
    return 1;
  }

  std::optional<PluginCatalogue> catalogue;
  OpTable table = agent_op_table();
  table.setHandler("status", [](const Json&) -> OpResult {
    return Json{{"state", "Not Processing"}, {"sampleRate", 48000}, {"bufferSize", 256}, {"openAtLogin", false}};
  });
  table.setHandler("find_plugins", [&](const Json& args) -> OpResult {
    if (!catalogue) {
      auto kept = load_kept_scan(folder / "plugins.json");
      if (!kept) return std::unexpected(kept.error());
      catalogue.emplace(*kept ? (*kept)->plugins : std::vector<ScanEntry>{});
    }
    return catalogue->findPlugins(args.value("search", ""));
  });
  table.setHandler("quit_velt", [](const Json&) -> OpResult {
    ::kill(::getpid(), SIGTERM);
    return Json{{"quitting", true}};
  });

  {
    AgentChannel channel(std::move(*socket), [&](std::string_view line) { return table.serve(line); });
    std::printf("ready\n");
    std::fflush(stdout);
    int signal = 0;
    sigwait(&ending, &signal);
  }
  return 0;
}
