// velt-drive state save: a plug-in's complete state, after optional settings or a preset, into a file
// that render --state gives back to the plug-in.
#include <cstdio>

#include "chain_session.h"
#include "state_file.h"
#include "command_line.h"
#include "interruption.h"
#include "output_target.h"
#include "settings.h"
#include "subcommands.h"

namespace velt::drive {
namespace {

constexpr const char* kUsage =
    "usage: velt-drive state save PLUGIN[#UID] --out FILE [--preset ID] [--set PARAM=TEXT]... [--engine PATH]\n"
    "  --out     where the state goes: the plug-in's identity (format, uid, name) and its chunks, as JSON\n"
    "            (- for standard output)\n"
    "  --preset  first load one of the plug-in's presets (its id as velt-drive presets list writes it)\n"
    "  --set     then set a parameter (by id or name) from the text the plug-in reads, e.g. Threshold=-20\n"
    "  --engine  the velt-engine program (default: the one in this build's Velt.app)\n";

const OptionSpec kOptions[] = {
    {"out", OptionSpec::Kind::Value},
    {"preset", OptionSpec::Kind::Value},
    {"set", OptionSpec::Kind::Repeated},
    {"engine", OptionSpec::Kind::Value},
    {"help", OptionSpec::Kind::Flag},
};

// Settings reach the plug-in with the periods that follow; a few of them let every change land.
constexpr int kSettlingPeriods = 8;

int usage(const std::string& message) { return fail("state", message + "\n" + kUsage, kExitUsage); }

}  // namespace

int run_state(std::span<const std::string> arg_list) {
  auto args = parse_args(arg_list, kOptions);
  if (args && args->flag("help")) return std::fputs(kUsage, stdout), kExitOk;
  if (!args) return usage(args.error());
  const auto& positional = args->positional();
  if (positional.empty() || positional[0] != "save") return usage("the only action is save");
  if (positional.size() != 2) return usage("name one plug-in");
  auto out = args->value("out");
  if (!out) return usage("--out is required");
  auto assignments = parse_assignments(args->all("set"));
  if (!assignments) return usage(assignments.error());
  const auto preset_id = unescaped_preset_id(args->value("preset").value_or(""));
  if (!preset_id) return usage("the preset id \"" + *args->value("preset") + "\" has a broken escape");

  SessionConfig config;
  config.engine_path = args->value("engine").value_or(default_engine_path());
  config.plugins.push_back(parse_plugin_ref(positional[1]));
  config.audio_optional = true;  // a plug-in the engine cannot process (mono) is saved without audio
  auto session = ChainSession::open(config);
  if (!session) return fail("state", session.error());

  if (args->value("preset")) {
    if (auto belongs = check_preset_belongs(*preset_id, session->slots()[0]); !belongs) return fail("state", belongs.error());
    auto loaded = session->load_preset(1, *preset_id);
    if (!loaded) return fail("state", "preset " + *args->value("preset") + ": " + loaded.error());
  }
  if (auto set = apply_assignments(*session, 1, *assignments); !set) return fail("state", set.error());
  for (int i = 0; session->prepared() && i < kSettlingPeriods; ++i)
    if (!session->block().run_period(config.period)) return fail("state", "the engine did not complete a period");

  auto chunks = session->get_state(1);
  if (!chunks) return fail("state", chunks.error());
  if (interruption()) return fail("state", interrupted_text() + "; nothing was saved");
  const StateFile state{session->slots()[0].identity(), *chunks};
  if (auto written = write_state_file(*out, state); !written) return fail("state", written.error());
  std::fprintf(names_standard_output(*out) ? stderr : stdout, "saved:   %zu chunk(s) of %s to %s\n", chunks->size(),
               session->slots()[0].name.c_str(), out->c_str());
  if (auto closed = session->close(); !closed) return fail("state", closed.error());
  return kExitOk;
}

}  // namespace velt::drive
