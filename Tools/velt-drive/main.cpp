// velt-drive: drives velt-engine the way the Velt app does, from the command line.
#include <cstdio>
#include <string>
#include <vector>

#include "interruption.h"
#include "subcommands.h"

namespace velt::drive {

int fail(const std::string& what, const std::string& message, int status) {
  // Whatever fails once a signal was caught is the signal's doing: the command ends as if the signal
  // had ended it.
  const bool interrupted = interruption() && status == kExitFailed;
  const std::string reason = interrupted && !message.starts_with(interrupted_text()) ? interrupted_text() : message;
  std::fprintf(stderr, "velt-drive %s: %s\n", what.c_str(), reason.c_str());
  return interrupted ? 128 + interruption() : status;
}

namespace {

struct Subcommand {
  const char* name;
  const char* summary;
  int (*run)(std::span<const std::string> args);
};

const Subcommand kSubcommands[] = {
    {"render", "process a sound file or a generated test signal through a chain of plug-ins", run_render},
    {"params", "list a plug-in's parameters, optionally after setting some", run_params},
    {"state", "save a plug-in's state to a file, after settings or a preset (render --state gives it back)", run_state},
    {"presets", "list a plug-in's presets, or load one", run_presets},
    {"scan", "list the installed plug-ins as the engine's scan finds them", run_scan},
    {"edit", "open the editor windows of a chain of plug-ins while audio plays through it", run_edit},
    {"check", "hold plug-ins to what a host meets, each in an engine of its own, and say what held", run_check},
};

constexpr const char* kVersion = "velt-drive 0.1.0";

void print_usage(std::FILE* to) {
  std::fputs("usage: velt-drive COMMAND [OPTIONS]   (velt-drive COMMAND --help for its options)\n", to);
  for (const auto& sub : kSubcommands) std::fprintf(to, "  %-10s %s\n", sub.name, sub.summary);
}

}  // namespace
}  // namespace velt::drive

int main(int argc, char** argv) {
  using namespace velt::drive;
  std::vector<std::string> args(argv + 1, argv + argc);
  if (!args.empty() && args[0] == "--version") return std::puts(kVersion), kExitOk;
  if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    print_usage(args.empty() ? stderr : stdout);
    return args.empty() ? kExitUsage : kExitOk;
  }
  for (const auto& sub : kSubcommands) {
    if (args[0] != sub.name) continue;
    for (auto& arg : args)
      if (arg == "-h") arg = "--help";  // the short forms
      else if (arg == "-v") arg = "--verbose";
    catch_interruptions();
    return sub.run(std::span(args).subspan(1));
  }
  std::fprintf(stderr, "velt-drive: unknown command \"%s\"\n", args[0].c_str());
  print_usage(stderr);
  return kExitUsage;
}
