// velt-drive render: a WAV file or the generated test signal through a chain of plug-ins inside
// velt-engine, period by period over the shared block, into a WAV file.
#include <cstdio>
#include <cstring>
#include <thread>

#include "chain_session.h"
#include "chunk_file.h"
#include "command_line.h"
#include "progress_bar.h"
#include "settings.h"
#include "stereo_audio.h"
#include "subcommands.h"

namespace velt::drive {
namespace {

constexpr const char* kUsage =
    "usage: velt-drive render [--in IN.wav] --out OUT.wav --plugin PATH[#UID]... [--rate HZ] [--period FRAMES]\n"
    "                         [--set N:PARAM=TEXT]... [--state N:FILE]... [--seconds N] [--realtime] [--engine PATH]\n"
    "  --in        sound file to process; without it a generated test signal is used\n"
    "  --out       the processed result, a 32-bit float stereo WAV file\n"
    "  --plugin    a plug-in bundle, optionally #UID to pick one of a bundle's plug-ins; repeat for a chain\n"
    "  --set       set a parameter of the Nth plug-in (1 = first) by id or name, from the text the plug-in\n"
    "              reads, before rendering; e.g. --set 1:Threshold=-20\n"
    "  --state     start the Nth plug-in from a state saved by velt-drive state save; e.g. --state 1:comp.json\n"
    "  --rate      sample rate of the generated signal (default 48000; a file keeps its own rate)\n"
    "  --period    frames per period, 1 to 4096 (default 128)\n"
    "  --seconds   length of the generated signal (default 4)\n"
    "  --realtime  offer one period per period length instead of as fast as the engine goes\n"
    "  --engine    the velt-engine program (default: the one in this build's Velt.app)\n";

const OptionSpec kOptions[] = {
    {"in", OptionSpec::Kind::Value},      {"out", OptionSpec::Kind::Value},
    {"plugin", OptionSpec::Kind::Repeated}, {"rate", OptionSpec::Kind::Value},
    {"period", OptionSpec::Kind::Value},  {"seconds", OptionSpec::Kind::Value},
    {"realtime", OptionSpec::Kind::Flag}, {"engine", OptionSpec::Kind::Value},
    {"set", OptionSpec::Kind::Repeated},  {"state", OptionSpec::Kind::Repeated},
    {"help", OptionSpec::Kind::Flag},
};

// One --set N:PARAM=TEXT.
struct ParamSetting {
  int slot;
  std::string param;
  std::string text;
};

struct RenderRequest {
  std::optional<std::string> in;
  std::string out;
  StereoAudio input;
  SessionConfig session;
  std::vector<ParamSetting> settings;
  bool realtime = false;
};

// Why a request cannot run, and the exit status that says so.
struct Failure {
  std::string message;
  int status;
};
std::unexpected<Failure> usage_error(std::string message) { return std::unexpected(Failure{std::move(message), kExitUsage}); }

std::expected<RenderRequest, Failure> read_request(const ParsedArgs& args) {
  RenderRequest request;
  if (!args.positional().empty()) return usage_error("unexpected argument \"" + args.positional()[0] + "\"");
  auto out = args.value("out");
  if (!out) return usage_error("--out is required");
  request.out = *out;
  request.in = args.value("in");
  request.realtime = args.flag("realtime");
  request.session.engine_path = args.value("engine").value_or(default_engine_path());
  for (const auto& text : args.all("plugin")) request.session.plugins.push_back(parse_plugin_ref(text));

  const std::size_t plugin_count = request.session.plugins.size();
  for (const auto& text : args.all("set")) {
    auto numbered = parse_numbered(text, plugin_count);
    auto assignment = numbered ? parse_assignment(numbered->second) : std::unexpected(std::string());
    if (!assignment)
      return usage_error("--set takes N:PARAM=TEXT with N from 1 to the number of plug-ins, not \"" + text + "\"");
    request.settings.push_back({numbered->first, assignment->first, assignment->second});
  }
  for (const auto& text : args.all("state")) {
    auto numbered = parse_numbered(text, plugin_count);
    if (!numbered || numbered->second.empty())
      return usage_error("--state takes N:FILE with N from 1 to the number of plug-ins, not \"" + text + "\"");
    if (request.session.saved_states.contains(numbered->first))
      return usage_error("--state names plug-in " + std::to_string(numbered->first) + " twice");
    auto chunks = read_chunk_file(numbered->second);
    if (!chunks) return std::unexpected(Failure{chunks.error(), kExitFailed});
    request.session.saved_states[numbered->first] = std::move(*chunks);
  }

  auto period = args.u32("period", 128, 1, 4096);
  if (!period) return usage_error(period.error());
  request.session.period = *period;
  auto rate = args.u32("rate", 48000, 1, 1536000);
  if (!rate) return usage_error(rate.error());
  auto seconds = args.number("seconds", 4.0, 0.001, 3600.0);
  if (!seconds) return usage_error(seconds.error());

  if (request.in) {
    auto input = read_audio_file(*request.in);
    if (!input) return std::unexpected(Failure{input.error(), kExitFailed});
    if (args.value("rate") && *rate != input->rate)
      return usage_error(*request.in + " is at " + std::to_string(input->rate) +
                           " Hz and velt-drive does not resample; leave out --rate");
    request.input = std::move(*input);
  } else {
    request.input = generated_test_signal(*rate, *seconds);
  }
  request.session.rate = request.input.rate;
  return request;
}

std::string seconds_text(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f s", seconds);
  return text;
}

struct RenderCounts {
  std::uint64_t periods = 0;
  std::uint64_t silenced_non_finite = 0;
  std::uint64_t lock_busy = 0;
};

std::string failed_slots_text(ChainSession& session, const std::vector<int>& ids) {
  std::string text;
  for (int id : ids) {
    const SlotInfo* slot = session.slot(id);
    text += std::string(text.empty() ? "" : ", ") + "plug-in " + std::to_string(id) + " (" + (slot ? slot->name : "?") + ")";
  }
  return text;
}

// Offers the input period by period and collects the output. Real-time pacing sleeps until each
// period's due time.
std::expected<StereoAudio, std::string> process(ChainSession& session, const RenderRequest& request,
                                                RenderCounts& counts) {
  const StereoAudio& input = request.input;
  const std::uint32_t period = request.session.period;
  SharedBlock& block = session.block();
  StereoAudio output;
  output.rate = input.rate;
  output.resize(input.frames());

  ProgressBar progress("rendering");
  const double total_seconds = static_cast<double>(input.frames()) / input.rate;
  const auto period_length = std::chrono::duration<double>(static_cast<double>(period) / input.rate);
  const auto started = std::chrono::steady_clock::now();

  for (std::size_t at = 0; at < input.frames(); at += period) {
    const auto frames = static_cast<std::uint32_t>(std::min<std::size_t>(period, input.frames() - at));
    if (request.realtime)
      std::this_thread::sleep_until(started + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                  period_length * static_cast<double>(counts.periods)));
    std::memcpy(block.input(0, 0), &input.left[at], frames * sizeof(float));
    std::memcpy(block.input(0, 1), &input.right[at], frames * sizeof(float));
    if (!block.run_period(frames)) {
      if (auto status = session.engine().wait_exit(Millis(0)))
        return std::unexpected("the engine ended with status " + std::to_string(*status) + " during period " + std::to_string(counts.periods));
      return std::unexpected("the engine did not complete period " + std::to_string(counts.periods) + " within 2 s");
    }
    std::memcpy(&output.left[at], block.output(0), frames * sizeof(float));
    std::memcpy(&output.right[at], block.output(1), frames * sizeof(float));
    ++counts.periods;

    const std::uint32_t status = block.status();
    if (status & 2) {
      // The engine's tick names the failed slot within 1/30 s; give it a moment.
      std::vector<int> failed;
      for (int tries = 0; tries < 20 && failed.empty(); ++tries) {
        failed = session.poll_events();
        if (failed.empty()) std::this_thread::sleep_for(Millis(10));
      }
      return std::unexpected(failed.empty()
                                 ? "period " + std::to_string(counts.periods) + " failed in the engine (status " + std::to_string(status) + ")"
                                 : failed_slots_text(session, failed) + " failed to process audio");
    }
    if (status & 1) ++counts.lock_busy;
    if (status & 4) ++counts.silenced_non_finite;
    if (counts.periods % 256 == 0) session.poll_events();
    progress.update(static_cast<double>(at + frames) / input.rate, total_seconds);
  }
  return output;
}

void print_chain(const ChainSession& session, const RenderRequest& request) {
  std::printf("engine:  %s\n", request.session.engine_path.c_str());
  if (session.slots().empty()) std::printf("chain:   (empty: the signal passes through unchanged)\n");
  for (const auto& slot : session.slots()) {
    std::printf("%s %d. %s  (%s%s%s)\n", slot.id == 1 ? "chain:  " : "        ", slot.id, slot.name.c_str(),
                slot.plugin.path.c_str(), slot.plugin.uid.empty() ? "" : "#", slot.plugin.uid.c_str());
  }
}

}  // namespace

int run_render(std::span<const std::string> arg_list) {
  auto args = parse_args(arg_list, kOptions);
  if (args && args->flag("help")) {
    std::fputs(kUsage, stdout);
    return kExitOk;
  }
  if (!args) return fail("render", args.error() + "\n" + kUsage, kExitUsage);
  auto request = read_request(*args);
  if (!request)
    return fail("render", request.error().message + (request.error().status == kExitUsage ? std::string("\n") + kUsage : ""),
                request.error().status);

  auto session = ChainSession::open(request->session);
  if (!session) return fail("render", session.error());
  print_chain(*session, *request);
  for (const auto& setting : request->settings) {
    auto set = session->set_param(setting.slot, setting.param, setting.text);
    if (!set) return fail("render", "--set " + std::to_string(setting.slot) + ":" + setting.param + ": " + set.error());
    std::printf("set:     %d. %s = %s\n", setting.slot, set->value("name", "").c_str(), set->value("value", "").c_str());
  }

  RenderCounts counts;
  auto output = process(*session, *request, counts);
  if (!output) return fail("render", output.error());
  if (auto written = write_wav_file(request->out, *output); !written) return fail("render", written.error());
  auto closed = session->close();

  const double seconds = static_cast<double>(output->frames()) / output->rate;
  std::printf("input:   %s   (%s)\n", describe_levels(measure_levels(request->input)).c_str(),
              request->in ? request->in->c_str() : ("generated test signal, " + seconds_text(seconds)).c_str());
  std::printf("output:  %s   (%s)\n", describe_levels(measure_levels(*output)).c_str(), request->out.c_str());
  std::printf("periods: %llu of %u frames at %u Hz%s\n", static_cast<unsigned long long>(counts.periods),
              request->session.period, output->rate, request->realtime ? ", paced in real time" : "");
  if (counts.lock_busy)
    std::printf("note:    %llu periods were skipped while the chain changed\n",
                static_cast<unsigned long long>(counts.lock_busy));
  if (!closed) return fail("render", closed.error() + " (output written)");
  if (counts.silenced_non_finite)
    return fail("render", std::to_string(counts.silenced_non_finite) + " periods held non-finite samples and were silenced (output written)");
  return kExitOk;
}

}  // namespace velt::drive
