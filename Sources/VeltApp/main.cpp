// Velt: plug-ins on the sound of the apps. Runs in the foreground, takes the sound of the apps its
// chains name through JACK, plays it through the engine's plug-ins, and keeps the desktop's sound
// going whatever the engine or the server does.
#include <signal.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "ask_command.h"
#include "chain_file.h"
#include "data_folder.h"
#include "diagnostics.h"
#include "live_app.h"

namespace {

constexpr const char* kUsage =
    "Usage: Velt [--chains FILE]   run Velt until SIGINT or SIGTERM\n"
    "       Velt --ask OP [ARGS-JSON]   send one op to the running Velt and print its reply\n"
    "       Velt --help | --version\n"
    "\n"
    "Velt is a JACK client named \"Velt\"; its data folder is $XDG_DATA_HOME/Velt, else\n"
    "$HOME/.local/share/Velt. The chains it runs live are in FILE:\n"
    "  {\"chains\": [{\"input\": \"All Apps\" or an app's JACK client name,\n"
    "               \"output\": \"All Outputs\" or a device's JACK client name,\n"
    "               \"plugins\": [{\"path\": BUNDLE, \"uid\": UID, \"settings\": {PARAM: TEXT}}]}]}\n"
    "Diagnostics go to standard error, one line each with a UTC time stamp.\n";

}  // namespace

int main(int argc, char** argv) {
  using namespace velt;
  const std::vector<std::string> words(argv + 1, argv + argc);
  const std::filesystem::path folder = agent::data_folder();
  if (!words.empty() && words[0] == "--ask")
    return agent::run_ask(std::span(words).subspan(1), agent::agent_socket_path(folder), std::cout, std::cerr);
  if (!words.empty() && (words[0] == "--help" || words[0] == "-h")) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (!words.empty() && words[0] == "--version") {
    std::printf("Velt %s\n", VELT_VERSION);
    return 0;
  }
  const bool chains_named = words.size() == 2 && words[0] == "--chains";
  if (!words.empty() && !chains_named) {
    std::fprintf(stderr, "Velt: unknown arguments \"%s\"\n%s", words[0].c_str(), kUsage);
    return 2;
  }

  // The ending signals are read by the main loop; a closed pipe is an error where it happens.
  sigset_t ending;
  sigemptyset(&ending);
  sigaddset(&ending, SIGINT);
  sigaddset(&ending, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &ending, nullptr);
  ::signal(SIGPIPE, SIG_IGN);

  if (auto prepared = agent::prepare_private_folder(folder); !prepared) {
    app::diagnose(prepared.error());
    return 1;
  }
  std::expected<std::vector<app::LiveChain>, std::string> chains = std::vector<app::LiveChain>{};
  if (chains_named) chains = app::read_chains(words[1]);
  if (!chains) {
    app::diagnose("the chains cannot be read: " + chains.error());
    return 1;
  }
  return app::LiveApp(folder, std::move(*chains)).run();
}
