// velt-drive render: a sound file or the generated test signal through a chain of plug-ins inside
// velt-engine, period by period over the shared block, into a sound file.
#include <unistd.h>

#include <cstdio>

#include "interruption.h"
#include "output_target.h"
#include "render_report.h"
#include "render_request.h"
#include "subcommands.h"

namespace velt::drive {
namespace {

constexpr const char* kUsage =
    "usage: velt-drive render [--in IN] --out OUT --plugin PATH[#UID]... [options]\n"
    "  --in        sound file to process (WAV, FLAC, AIFF, Ogg, ...); without it a generated test signal\n"
    "  --out       the result; its extension picks the format (.wav, .flac, .aif/.aiff, .ogg); - for standard output\n"
    "  --format    wav, flac, aiff or ogg, whatever the extension (standard output: wav by default)\n"
    "  --bits      16, 24, 32 or float (default: float; FLAC 24); 16 and 24 get TPDF dither\n"
    "  --plugin    a plug-in bundle, optionally #UID to pick one of a bundle's plug-ins; repeat for a chain\n"
    "  --set       set a parameter of the Nth plug-in (1 = first) by id or name, from the text the plug-in\n"
    "              reads, before rendering; e.g. --set 1:Threshold=-20\n"
    "  --state     start the Nth plug-in from a state saved by velt-drive state save; e.g. --state 1:comp.json\n"
    "  --preset    load a preset into the Nth plug-in (its id as velt-drive presets list writes it); e.g. --preset 2:ID\n"
    "  --tail      seconds to render after the input (default: until the output stays below -90 dBFS for\n"
    "              100 ms, at most 30 s); the end is cut, never faded\n"
    "  --no-latency-compensation   keep the chain's delay instead of lining the output up with the input\n"
    "  --channels  the two channels of a file with more than two to render, e.g. 1,2 (one number: dual mono)\n"
    "  --rate      sample rate of the generated signal (default 48000; a file keeps its own rate)\n"
    "  --period    frames per period, 1 to 4096 (default 4096, with --realtime 128)\n"
    "  --seconds   length of the generated signal (default 4)\n"
    "  --realtime  offer one period per period length instead of as fast as the engine goes\n"
    "  --json      print the summary as one JSON object\n"
    "  --engine    the velt-engine program (default: the one in this build's Velt.app)\n";

const OptionSpec kOptions[] = {
    {"in", OptionSpec::Kind::Value},        {"out", OptionSpec::Kind::Value},
    {"format", OptionSpec::Kind::Value},    {"bits", OptionSpec::Kind::Value},
    {"plugin", OptionSpec::Kind::Repeated}, {"rate", OptionSpec::Kind::Value},
    {"period", OptionSpec::Kind::Value},    {"seconds", OptionSpec::Kind::Value},
    {"realtime", OptionSpec::Kind::Flag},   {"engine", OptionSpec::Kind::Value},
    {"set", OptionSpec::Kind::Repeated},    {"state", OptionSpec::Kind::Repeated},
    {"preset", OptionSpec::Kind::Repeated}, {"tail", OptionSpec::Kind::Value},
    {"channels", OptionSpec::Kind::Value},  {"no-latency-compensation", OptionSpec::Kind::Flag},
    {"json", OptionSpec::Kind::Flag},       {"help", OptionSpec::Kind::Flag},
};

// Presets, saved states and settings, in that order, each checked against the plug-in it is for.
std::expected<void, std::string> set_up_chain(ChainSession& session, const RenderRequest& request,
                                              const RenderReport& report) {
  for (const auto& [slot, preset] : request.presets) {
    const SlotInfo& info = *session.slot(slot);
    if (auto belongs = check_preset_belongs(preset, info); !belongs) return std::unexpected(belongs.error());
    if (auto loaded = session.load_preset(slot, preset); !loaded)
      return std::unexpected("--preset " + std::to_string(slot) + ":" + preset + ": " + loaded.error());
    report.step("preset:", std::to_string(slot) + ". " + escaped_text(preset));
  }
  for (const auto& [slot, saved] : request.states) {
    const auto& [path, state] = saved;
    if (auto belongs = check_state_belongs(state, path, *session.slot(slot)); !belongs) return std::unexpected(belongs.error());
    if (auto restored = session.restore_state(slot, state.chunks); !restored)
      return std::unexpected("--state " + std::to_string(slot) + ":" + path + ": " + restored.error());
    report.step("state:", std::to_string(slot) + ". " + path);
  }
  for (const auto& setting : request.settings) {
    auto set = session.set_param(setting.slot, setting.param, setting.text);
    if (!set) return std::unexpected("--set " + std::to_string(setting.slot) + ":" + setting.param + ": " + set.error());
    report.step("set:", std::to_string(setting.slot) + ". " + set->value("name", "") + " = " + set->value("value", ""));
  }
  return session.settle(period_limit(request.stream.period, request.session.rate, session.slots().size()));
}

}  // namespace

int run_render(std::span<const std::string> arg_list) {
  auto args = parse_args(arg_list, kOptions);
  if (args && args->flag("help")) return std::fputs(kUsage, stdout), kExitOk;
  if (!args) return fail("render", args.error() + "\n" + kUsage, kExitUsage);
  auto request = read_render_request(*args);
  if (!request)
    return fail("render", request.error().message + (request.error().status == kExitUsage ? std::string("\n") + kUsage : ""),
                request.error().status);
  const bool to_stdout = names_standard_output(request->out);
  if (to_stdout && ::isatty(STDOUT_FILENO))
    return fail("render", "standard output is a terminal; send it to a file or a pipe", kExitUsage);
  const RenderReport report(to_stdout ? stderr : stdout, request->json);
  if (request->input.warning) report.warning(*request->input.warning);

  // The output first: a folder that does not exist shows before any work is done.
  auto output = OutputFile::open(request->out, request->format, request->session.rate);
  if (!output) return fail("render", output.error());
  auto session = ChainSession::open(request->session);
  if (interruption()) return fail("render", interrupted_text() + "; no output was kept");
  if (!session) return fail("render", session.error());
  report.chain(*session, *request);
  if (auto ready = set_up_chain(*session, *request, report); !ready) return fail("render", ready.error());

  auto result = render_stream(*session, *request->input.source, *output, request->stream);
  if (!result) return fail("render", result.error());
  if (result->silenced_non_finite)
    return fail("render", std::to_string(result->silenced_non_finite) +
                              " periods held non-finite samples and were silenced; no output was kept");
  if (auto committed = output->commit(); !committed) return fail("render", committed.error());
  auto closed = session->close();
  report.summary(*session, *request, *result, output->clipped());
  if (!closed) return fail("render", closed.error() + " (output written)");
  return kExitOk;
}

}  // namespace velt::drive
