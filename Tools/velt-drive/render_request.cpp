#include "render_request.h"

#include "settings.h"
#include "subcommands.h"

namespace velt::drive {
namespace {

std::unexpected<Failure> usage_error(std::string message) { return std::unexpected(Failure{std::move(message), kExitUsage}); }
std::unexpected<Failure> failed(std::string message) { return std::unexpected(Failure{std::move(message), kExitFailed}); }

// Every "N:..." option of one name, by plug-in number; a number named twice is refused.
std::expected<std::map<int, std::string>, Failure> numbered_options(const ParsedArgs& args, const std::string& name,
                                                                    const std::string& form, std::size_t plugins) {
  std::map<int, std::string> by_plugin;
  for (const auto& text : args.all(name)) {
    auto numbered = parse_numbered(text, plugins);
    if (!numbered || numbered->second.empty())
      return usage_error("--" + name + " takes " + form + " with N from 1 to the number of plug-ins, not \"" + text + "\"");
    if (by_plugin.contains(numbered->first))
      return usage_error("--" + name + " names plug-in " + std::to_string(numbered->first) + " twice");
    by_plugin[numbered->first] = numbered->second;
  }
  return by_plugin;
}

std::expected<void, Failure> read_chain(const ParsedArgs& args, RenderRequest& request) {
  for (const auto& text : args.all("plugin")) request.session.plugins.push_back(parse_plugin_ref(text));
  const std::size_t plugins = request.session.plugins.size();
  for (const auto& text : args.all("set")) {
    auto numbered = parse_numbered(text, plugins);
    auto assignment = numbered ? parse_assignment(numbered->second) : std::unexpected(std::string());
    if (!assignment)
      return usage_error("--set takes N:PARAM=TEXT with N from 1 to the number of plug-ins, not \"" + text + "\"");
    request.settings.push_back({numbered->first, assignment->first, assignment->second});
  }
  auto states = numbered_options(args, "state", "N:FILE", plugins);
  if (!states) return std::unexpected(states.error());
  for (const auto& [slot, path] : *states) {
    auto state = read_state_file(path);
    if (!state) return failed(state.error());
    request.states[slot] = {path, std::move(*state)};
  }
  auto presets = numbered_options(args, "preset", "N:ID", plugins);
  if (!presets) return std::unexpected(presets.error());
  for (const auto& [slot, text] : *presets) {
    auto id = unescaped_preset_id(text);
    if (!id) return usage_error("the preset id \"" + text + "\" has a broken escape");
    request.presets[slot] = *id;
  }
  return {};
}

std::expected<void, Failure> read_input(const ParsedArgs& args, RenderRequest& request) {
  auto rate = args.u32("rate", 48000, 1, 1536000);
  if (!rate) return usage_error(rate.error());
  auto seconds = args.number("seconds", 4.0, 0.001, 86400.0);
  if (!seconds) return usage_error(seconds.error());
  std::optional<ChannelPair> pick;
  if (auto channels = args.value("channels")) {
    auto pair = parse_channel_pair(*channels);
    if (!pair) return usage_error(pair.error());
    pick = *pair;
  }
  if (!request.in) {
    if (pick) return usage_error("--channels picks channels of an input file (--in)");
    request.input.source = open_test_signal(*rate, *seconds);
    return {};
  }
  auto input = open_sound_file(*request.in, pick);
  if (!input) return failed(input.error());
  if (args.value("rate") && *rate != input->source->rate())
    return usage_error(*request.in + " is at " + std::to_string(input->source->rate()) +
                       " Hz and velt-drive does not resample; leave out --rate");
  request.input = std::move(*input);
  return {};
}

}  // namespace

std::expected<RenderRequest, Failure> read_render_request(const ParsedArgs& args) {
  RenderRequest request;
  if (!args.positional().empty()) return usage_error("unexpected argument \"" + args.positional()[0] + "\"");
  auto out = args.value("out");
  if (!out) return usage_error("--out is required");
  request.out = *out;
  request.in = args.value("in");
  request.json = args.flag("json");
  auto format = choose_output_format(request.out, args.value("format"), args.value("bits"));
  if (!format) return usage_error(format.error());
  request.format = *format;

  request.stream.realtime = args.flag("realtime");
  request.stream.compensate_latency = !args.flag("no-latency-compensation");
  auto period = args.u32("period", request.stream.realtime ? kRealtimePeriod : kOfflinePeriod, 1, 4096);
  if (!period) return usage_error(period.error());
  request.stream.period = *period;
  if (args.value("tail")) {
    auto tail = args.number("tail", 0.0, 0.0, 3600.0);
    if (!tail) return usage_error(tail.error());
    request.stream.tail_seconds = *tail;
  }
  request.session.engine_path = args.value("engine").value_or(default_engine_path());
  request.session.period = *period;
  if (auto chain = read_chain(args, request); !chain) return std::unexpected(chain.error());
  if (auto input = read_input(args, request); !input) return std::unexpected(input.error());
  request.session.rate = request.input.source->rate();
  return request;
}

}  // namespace velt::drive
