// velt-drive presets: the presets a plug-in offers, and loading one of them.
#include <cstdio>

#include "chain_session.h"
#include "command_line.h"
#include "state_file.h"
#include "subcommands.h"

namespace velt::drive {
namespace {

constexpr const char* kUsage =
    "usage: velt-drive presets list PLUGIN[#UID] [--json] [--engine PATH]\n"
    "       velt-drive presets load PLUGIN[#UID] PRESET_ID [--engine PATH]\n"
    "  list      the plug-in's presets: id, then folder/name, written with JSON string escapes (a line\n"
    "            feed as \\n); load takes ids the same way. --json: one JSON object instead\n"
    "  load      load one by its id and print the engine's answer (velt-drive state save --preset keeps the result)\n"
    "  --engine  the velt-engine program (default: the one in this build's Velt.app)\n";

const OptionSpec kOptions[] = {
    {"engine", OptionSpec::Kind::Value},
    {"json", OptionSpec::Kind::Flag},
    {"help", OptionSpec::Kind::Flag},
};

int usage(const std::string& message) { return fail("presets", message + "\n" + kUsage, kExitUsage); }


}  // namespace

std::string escaped_text(const std::string& text) {
  const std::string quoted = Json(text).dump(-1, ' ', false, Json::error_handler_t::replace);
  return quoted.substr(1, quoted.size() - 2);
}

std::optional<std::string> unescaped_preset_id(const std::string& text) {
  Json id = Json::parse("\"" + text + "\"", nullptr, /*allow_exceptions=*/false);
  if (!id.is_string()) return std::nullopt;
  return id.get<std::string>();
}

namespace {

void print_presets(const Json& presets) {
  if (presets.empty()) std::printf("  (no presets)\n");
  for (const auto& p : presets) {
    const std::string folder = p.value("folder", "");
    std::printf("  %s\t%s%s%s\n", escaped_text(p.value("id", "")).c_str(), escaped_text(folder).c_str(), folder.empty() ? "" : "/",
                escaped_text(p.value("name", "")).c_str());
  }
}

}  // namespace

int run_presets(std::span<const std::string> arg_list) {
  auto args = parse_args(arg_list, kOptions);
  if (args && args->flag("help")) return std::fputs(kUsage, stdout), kExitOk;
  if (!args) return usage(args.error());
  const auto& positional = args->positional();
  const bool list = !positional.empty() && positional[0] == "list";
  const bool load = !positional.empty() && positional[0] == "load";
  if (!list && !load) return usage("the actions are list and load");
  if (list && positional.size() != 2) return usage("list takes one plug-in");
  if (load && positional.size() != 3) return usage("load takes one plug-in and a preset id");
  const auto preset_id = load ? unescaped_preset_id(positional[2]) : std::optional<std::string>("");
  if (!preset_id) return usage("the preset id \"" + positional[2] + "\" has a broken escape");

  SessionConfig config;
  config.engine_path = args->value("engine").value_or(default_engine_path());
  config.plugins.push_back(parse_plugin_ref(positional[1]));
  config.prepare = false;  // presets are read and loaded without audio
  auto session = ChainSession::open(config);
  if (!session) return fail("presets", session.error());

  if (list) {
    auto listed = session->list_presets(1);
    if (!listed) return fail("presets", listed.error());
    if (args->flag("json")) {
      std::printf("%s\n", Json({{"plugin", session->slots()[0].name}, {"presets", listed->value("presets", Json::array())}})
                               .dump(-1, ' ', false, Json::error_handler_t::replace).c_str());
    } else {
      std::printf("%s  (%s)\n", escaped_text(session->slots()[0].name).c_str(), positional[1].c_str());
      print_presets(listed->value("presets", Json::array()));
    }
  } else {
    if (auto belongs = check_preset_belongs(*preset_id, session->slots()[0]); !belongs) return fail("presets", belongs.error());
    auto loaded = session->load_preset(1, *preset_id);
    if (!loaded) return fail("presets", "preset " + positional[2] + ": " + loaded.error());
    std::printf("%s\n", loaded->dump().c_str());
  }
  if (auto closed = session->close(); !closed) return fail("presets", closed.error());
  return kExitOk;
}

}  // namespace velt::drive
