// velt-drive params: the controls of one plug-in as the engine lists them, optionally after setting some.
#include <algorithm>
#include <cstdio>

#include "chain_session.h"
#include "command_line.h"
#include "interruption.h"
#include "settings.h"
#include "subcommands.h"

namespace velt::drive {
namespace {

constexpr const char* kUsage =
    "usage: velt-drive params PLUGIN[#UID] [--search TEXT] [--set PARAM=TEXT]... [--json] [--engine PATH]\n"
    "  --search  only the parameters whose name matches TEXT\n"
    "  --set     first set a parameter (by id or name) from the text the plug-in reads, e.g. Threshold=-20\n"
    "  --json    one JSON object: the plug-in's name and its parameters as the engine lists them\n"
    "  --engine  the velt-engine program (default: the one in this build's Velt.app)\n";

const OptionSpec kOptions[] = {
    {"search", OptionSpec::Kind::Value},
    {"set", OptionSpec::Kind::Repeated},
    {"engine", OptionSpec::Kind::Value},
    {"json", OptionSpec::Kind::Flag},
    {"help", OptionSpec::Kind::Flag},
};

// The widths of the id and name columns: the longest of each in the listing (VST3 ids run to ten digits).
struct ColumnWidths {
  int id = 6, name = 28;
};

ColumnWidths column_widths(const Json& parameters) {
  ColumnWidths widths;
  for (const auto& p : parameters) {
    widths.id = std::max(widths.id, static_cast<int>(p.value("id", "").size()));
    widths.name = std::max(widths.name, static_cast<int>(p.value("name", "").size()));
  }
  return widths;
}

void print_parameter(const Json& p, const ColumnWidths& widths) {
  std::string value = p.value("value", "");
  if (p.contains("unit") && !p.value("unit", "").empty()) value += " " + p.value("unit", "");
  std::string choices;
  for (const auto& c : p.value("choices", Json::array())) choices += (choices.empty() ? "" : " | ") + c.get<std::string>();
  std::printf("  %-*s %-*s %-20s", widths.id, p.value("id", "").c_str(), widths.name, p.value("name", "").c_str(),
              value.c_str());
  if (p.contains("normalized")) std::printf(" %.4f", p["normalized"].get<double>());
  if (!choices.empty()) std::printf("   [%s]", choices.c_str());
  std::printf("\n");
}

}  // namespace

int run_params(std::span<const std::string> arg_list) {
  auto args = parse_args(arg_list, kOptions);
  if (args && args->flag("help")) return std::fputs(kUsage, stdout), kExitOk;
  if (!args) return fail("params", args.error() + "\n" + kUsage, kExitUsage);
  if (args->positional().size() != 1) return fail("params", std::string("name one plug-in\n") + kUsage, kExitUsage);
  auto assignments = parse_assignments(args->all("set"));
  if (!assignments) return fail("params", assignments.error(), kExitUsage);

  SessionConfig config;
  config.engine_path = args->value("engine").value_or(default_engine_path());
  config.plugins.push_back(parse_plugin_ref(args->positional()[0]));
  // Changes reach some plug-ins only with the next processed period, so settings want a prepared
  // engine; a plug-in the engine cannot process (mono) takes them without audio.
  config.prepare = !assignments->empty();
  config.audio_optional = true;
  auto session = ChainSession::open(config);
  if (!session) return fail("params", session.error());

  if (auto set = apply_assignments(*session, 1, *assignments); !set) return fail("params", set.error());
  if (session->prepared() && !session->block().run_period(config.period))
    return fail("params", "the engine did not complete a period");
  auto listed = session->list_params(1, args->value("search").value_or(""));
  if (!listed) return fail("params", listed.error());
  if (interruption()) return fail("params", interrupted_text());

  if (args->flag("json")) {
    Json out = {{"plugin", session->slots()[0].name}, {"parameters", (*listed)["parameters"]}};
    if (listed->contains("more")) out["more"] = (*listed)["more"];
    std::printf("%s\n", out.dump(-1, ' ', false, Json::error_handler_t::replace).c_str());
  } else {
    std::printf("%s  (%s)\n", session->slots()[0].name.c_str(), args->positional()[0].c_str());
    const ColumnWidths widths = column_widths((*listed)["parameters"]);
    for (const auto& p : (*listed)["parameters"]) print_parameter(p, widths);
    if (listed->contains("more")) std::printf("  ... and %d more (narrow with --search)\n", (*listed)["more"].get<int>());
  }
  if (auto closed = session->close(); !closed) return fail("params", closed.error());
  return kExitOk;
}

}  // namespace velt::drive
