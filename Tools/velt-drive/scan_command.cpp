// velt-drive scan: the installed plug-ins as the engine's scan finds them.
#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <cstdlib>
#include <filesystem>

#include "command_line.h"
#include "plugin_scan.h"
#include "quiet_stderr.h"
#include "scanner/plugin_folders.h"
#include "subcommands.h"

namespace velt::drive {
namespace {

constexpr const char* kUsage =
    "usage: velt-drive scan [--json] [-v] [--engine PATH]\n"
    "  lists the installed plug-ins: format, name, vendor, category and the PATH#UID that --plugin takes\n"
    "  (a plug-in may also be named by its name when no other plug-in has it; the scan is kept in\n"
    "  $XDG_CACHE_HOME/velt-drive for that, and made anew when a plug-in folder changed)\n"
    "  --json    the records as the engine sends them, as a JSON array\n"
    "  -v        also show what the plug-ins print while the scan examines them\n"
    "  --engine  the velt-engine program (default: the one in this build's Velt.app)\n";

const OptionSpec kOptions[] = {
    {"json", OptionSpec::Kind::Flag},
    {"verbose", OptionSpec::Kind::Flag},
    {"engine", OptionSpec::Kind::Value},
    {"help", OptionSpec::Kind::Flag},
};

// Where the scan looked, for a scan that found nothing: each format's folders, a missing one marked,
// and CLAP_PATH as it stands.
std::string folders_looked_in() {
  const auto line = [](const char* format, const std::vector<std::string>& folders) {
    std::string text = std::string("\n  ") + format;
    for (const std::string& folder : folders) {
      std::error_code error;
      text += "\n    " + folder + (std::filesystem::is_directory(folder, error) ? "" : "   (no such folder)");
    }
    return text;
  };
  const char* clap_path = std::getenv("CLAP_PATH");
  return line("VST3:", vst3_folders()) + line("CLAP:", clap_folders()) + "\n    CLAP_PATH " +
         (clap_path ? "is \"" + std::string(clap_path) + "\"" : std::string("is not set")) +
         line("Audio Units:", audio_unit_folders());
}

void print_table(const Json& plugins) {
  const char* const headings[] = {"FORMAT", "NAME", "VENDOR", "CATEGORY", "PLUGIN"};
  std::vector<std::array<std::string, 5>> rows = {{headings[0], headings[1], headings[2], headings[3], headings[4]}};
  for (const Json& p : plugins)
    rows.push_back({p.value("format", ""), p.value("name", ""), p.value("vendor", ""), p.value("category", ""),
                    p.value("path", "") + "#" + p.value("uid", "")});
  std::array<std::size_t, 5> widths{};
  for (const auto& row : rows)
    for (std::size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], row[i].size());
  for (const auto& row : rows)
    std::printf("%-*s  %-*s  %-*s  %-*s  %s\n", static_cast<int>(widths[0]), row[0].c_str(), static_cast<int>(widths[1]),
                row[1].c_str(), static_cast<int>(widths[2]), row[2].c_str(), static_cast<int>(widths[3]), row[3].c_str(),
                row[4].c_str());
}

}  // namespace

int run_scan(std::span<const std::string> arg_list) {
  auto args = parse_args(arg_list, kOptions);
  if (args && args->flag("help")) return std::fputs(kUsage, stdout), kExitOk;
  if (!args) return fail("scan", args.error() + "\n" + kUsage, kExitUsage);
  if (!args->positional().empty()) return fail("scan", std::string("takes no plug-in\n") + kUsage, kExitUsage);

  SessionConfig config;
  config.engine_path = args->value("engine").value_or(default_engine_path());
  config.prepare = false;
  std::optional<ChainSession> session;
  {
    // The engine's standard error carries what the plug-ins print while they are examined.
    const QuietStandardError quiet(!args->flag("verbose"));
    auto opened = ChainSession::open(config);
    if (!opened) return fail("scan", opened.error());
    session.emplace(std::move(*opened));
  }
  auto plugins = rescan_installed(session->engine());
  if (!plugins) return fail("scan", plugins.error());
  if (args->flag("json")) std::printf("%s\n", plugins->dump(2).c_str());
  else if (!plugins->empty()) print_table(*plugins);
  if (plugins->empty()) std::fprintf(stderr, "velt-drive scan: no plug-ins found; the scan looked in%s\n", folders_looked_in().c_str());
  if (auto closed = session->close(); !closed) return fail("scan", closed.error());
  return kExitOk;
}

}  // namespace velt::drive
