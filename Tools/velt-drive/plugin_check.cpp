#include "plugin_check.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <thread>

#include "level_meter.h"
#include "test_signal.h"
#include "x11_session.h"

namespace velt::drive {
namespace {

using Result = CheckStep::Result;

constexpr std::uint32_t kRate = 48000;
constexpr std::uint32_t kPeriodFrames = 128;
constexpr double kSignalSeconds = 1.0;
constexpr double kSilentDbfs = -90.0;
// Settings reach some plug-ins only with the periods that follow; a few of them let every change land.
constexpr int kSettlingPeriods = 8;
// A value read back within this of the one set (normalized) held: stepped parameters round it.
constexpr double kSetTolerance = 0.01;
// A value restored from a saved state within this of the saved one (normalized) held.
constexpr double kStateTolerance = 1e-3;
constexpr Millis kAnswerTime{30000};
constexpr Millis kEditorOpenTime{60000};  // the first window loads the toolkit and its fonts
constexpr auto kDrawTime = std::chrono::seconds(5);
constexpr int kHeaderHeight = 52;  // the editor window's header bar, above the plug-in's editor

CheckStep step(const std::string& name, Result result, std::string detail) { return {name, result, std::move(detail)}; }

std::string two_places(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4f", value);
  return text;
}

// "Gain 1.5 (0.7500)": a parameter as the listing shows it.
std::string shown(const Json& param) {
  return param.value("name", "") + " " + param.value("value", "") + " (" + two_places(param.value("normalized", 0.0)) + ")";
}

const Json* find_by_id(const Json& listing, const std::string& id) {
  if (!listing.contains("parameters") || !listing["parameters"].is_array()) return nullptr;
  for (const Json& p : listing["parameters"])
    if (p.value("id", "") == id) return &p;
  return nullptr;
}

// The format word of a plug-in by its bundle's extension, whether or not it loaded.
std::string format_of(const PluginRef& plugin) {
  SlotInfo slot;
  slot.plugin = plugin;
  return slot.identity().format;
}

// The engine's end, when it ended: a plug-in that crashed it leaves nothing more to check.
std::optional<std::string> engine_gone(ChainSession& session) {
  if (auto status = session.engine().wait_exit(Millis(0))) return "the engine ended with status " + std::to_string(*status);
  return std::nullopt;
}

bool run_silence(ChainSession& session, int periods) {
  for (int i = 0; i < periods; ++i) {
    std::fill_n(session.block().input(0, 0), kPeriodFrames, 0.0f);
    std::fill_n(session.block().input(0, 1), kPeriodFrames, 0.0f);
    if (!session.block().run_period(kPeriodFrames)) return false;
  }
  return true;
}

// "set-param" with the fields of `request` (the parameter and its "value" or "text"): the param-set
// event, or the plug-in's refusal.
std::expected<Json, std::string> set_param(ChainSession& session, Json request) {
  request.update({{"cmd", "set-param"}, {"id", 1}, {"req", "check"}});
  session.engine().send(request);
  while (auto event = session.engine().next_event(kAnswerTime)) {
    const std::string kind = event->value("event", "");
    if (kind == "param-set") return *event;
    if (kind == "param-error") return std::unexpected(event->value("message", ""));
  }
  return std::unexpected(engine_gone(session).value_or("the engine did not answer set-param"));
}

CheckStep check_set(ChainSession& session, const Json& listing) {
  const Json parameters = listing.value("parameters", Json::array());
  const auto with_value = std::ranges::find_if(parameters, [](const Json& p) { return p.contains("normalized"); });
  if (with_value == parameters.end()) return step("set", Result::Skipped, "no parameter shows a value");
  const Json& param = *with_value;
  // Another choice, or a value away from the current one.
  Json request = {{"param", param.value("id", "")}};
  const Json choices = param.value("choices", Json::array());
  if (choices.size() >= 2)
    request["text"] = param.value("value", "") == choices.back() ? choices.front() : choices.back();
  else
    request["value"] = param.value("normalized", 0.0) < 0.5 ? 0.75 : 0.25;
  auto set = set_param(session, request);
  if (!set) return step("set", Result::Failed, param.value("name", "") + ": " + set.error());
  if (session.prepared() && !run_silence(session, kSettlingPeriods))
    return step("set", Result::Failed, "the engine did not complete a period after the setting");
  auto read = session.list_params(1, param.value("name", ""));
  if (!read) return step("set", Result::Failed, "reading it back: " + read.error());
  const Json* now = find_by_id(*read, param.value("id", ""));
  if (!now) return step("set", Result::Failed, param.value("name", "") + " is no longer listed after it was set");
  const bool same = std::fabs(now->value("normalized", -1.0) - set->value("normalized", 0.0)) <= kSetTolerance ||
                    (!set->value("value", "").empty() && now->value("value", "") == set->value("value", ""));
  if (!same) return step("set", Result::Failed, "set to " + shown(*set) + ", it reads " + shown(*now));
  return step("set", Result::Held, shown(*now));
}

CheckStep check_state(ChainSession& session, const std::string& engine_path, const PluginRef& plugin) {
  auto saved = session.list_params(1);
  if (!saved) return step("state", Result::Failed, "listing the parameters: " + saved.error());
  auto chunks = session.get_state(1);
  const bool has_values = std::ranges::any_of(saved->value("parameters", Json::array()), [](const Json& p) { return p.contains("normalized"); });
  if (!chunks && !has_values) return step("state", Result::Skipped, "no parameters, and no state to save (" + chunks.error() + ")");
  if (!chunks) return step("state", Result::Failed, "saving: " + chunks.error());
  SessionConfig fresh;
  fresh.engine_path = engine_path;
  fresh.plugins = {plugin};
  fresh.prepare = false;
  auto other = ChainSession::open(fresh);
  if (!other) return step("state", Result::Failed, "a fresh engine: " + other.error());
  if (auto restored = other->restore_state(1, *chunks); !restored)
    return step("state", Result::Failed, "restoring in a fresh engine: " + restored.error());
  auto restored = other->list_params(1);
  if (!restored) return step("state", Result::Failed, "listing the restored parameters: " + restored.error());
  for (const Json& before : saved->value("parameters", Json::array())) {
    if (!before.contains("normalized")) continue;
    const Json* after = find_by_id(*restored, before.value("id", ""));
    if (!after) return step("state", Result::Failed, "after restoring, " + before.value("name", "") + " is not listed");
    if (std::fabs(after->value("normalized", -1.0) - before.value("normalized", 0.0)) > kStateTolerance)
      return step("state", Result::Failed, "restored in a fresh engine, " + shown(*after) + " was saved as " + shown(before));
  }
  if (auto closed = other->close(); !closed) return step("state", Result::Failed, "the fresh engine: " + closed.error());
  return step("state", Result::Held, std::to_string(chunks->size()) + " chunk(s); every parameter read back as saved");
}

CheckStep check_audio(ChainSession& session) {
  if (!session.prepared()) return step("audio", Result::Skipped, "the engine processes only plug-ins with stereo input and output");
  TestSignal signal(kRate);
  LevelMeter output;
  const auto periods = static_cast<std::uint64_t>(std::ceil(kSignalSeconds * kRate / kPeriodFrames));
  std::uint64_t non_finite = 0;
  for (std::uint64_t period = 1; period <= periods; ++period) {
    signal.fill(session.block().input(0, 0), session.block().input(0, 1), kPeriodFrames);
    if (!session.block().run_period(kPeriodFrames))
      return step("audio", Result::Failed, engine_gone(session).value_or("the engine did not complete period " + std::to_string(period)));
    const std::uint32_t status = session.block().status();
    if (status & 2) return step("audio", Result::Failed, session.process_failure(period, status));
    if (status & 4) ++non_finite;
    output.add(session.block().output(0), session.block().output(1), kPeriodFrames);
  }
  if (!session.poll_events().empty()) return step("audio", Result::Failed, session.process_failure(periods, 2));
  if (non_finite)
    return step("audio", Result::Failed, "the output held non-finite samples in " + std::to_string(non_finite) + " of " +
                                             std::to_string(periods) + " periods (the engine silenced them)");
  const Levels levels = output.levels();
  if (!(levels.peak_dbfs >= kSilentDbfs))
    return step("audio", Result::Failed, "the output stayed silent (below -90 dBFS) while the test signal played");
  return step("audio", Result::Held, "output " + describe_levels(levels));
}

// The window titled `title` of the engine, once mapped.
std::optional<unsigned long> window_titled(X11Session& x11, pid_t pid, const std::string& title) {
  for (unsigned long window : x11.windows_of(pid))
    if (x11.title(window) == title) return window;
  return std::nullopt;
}

CheckStep check_editor(ChainSession& session) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) return step("editor", Result::Skipped, "no display (DISPLAY is not set)");
  X11Session x11;
  if (!x11.ok()) return step("editor", Result::Skipped, std::string("cannot open the display ") + display);
  const std::string title = "velt-drive check: " + session.slots()[0].name;
  session.engine().send({{"cmd", "open-editor"}, {"id", 1}, {"title", title}});
  std::optional<Json> opened;
  while (auto event = session.engine().next_event(kEditorOpenTime)) {
    const std::string kind = event->value("event", "");
    if (kind == "error" && event->value("what", "") == "open-editor") return step("editor", Result::Failed, event->value("message", ""));
    if (kind == "editor-opened") {
      opened = event;
      break;
    }
  }
  if (!opened) return step("editor", Result::Failed, engine_gone(session).value_or("the engine opened no window"));
  const std::string size = std::to_string(opened->value("width", 0)) + " x " + std::to_string(opened->value("height", 0));
  CheckStep result = step("editor", Result::Held, "no editor of its own: the generic controls");
  if (!opened->value("generic", false)) {
    result = step("editor", Result::Failed, "the engine reported its editor open (" + size + "), but no window of it showed for 5 s");
    for (const auto until = std::chrono::steady_clock::now() + kDrawTime; std::chrono::steady_clock::now() < until;) {
      session.engine().next_event(Millis(100));  // the engine draws meanwhile
      const auto window = window_titled(x11, session.engine().pid(), title);
      const auto geometry = window ? x11.geometry(*window) : std::nullopt;
      if (!geometry || geometry->height <= kHeaderHeight) continue;
      result = step("editor", Result::Failed, "its editor (" + size + ") stayed one flat colour for 5 s");
      if (x11.distinct_colours(*window, 0, kHeaderHeight, geometry->width, geometry->height - kHeaderHeight) > 1) {
        result = step("editor", Result::Held, "its own editor draws, " + size);
        break;
      }
    }
  }
  session.engine().send({{"cmd", "close-editor"}, {"id", 1}});
  session.engine().wait_event("editor-closed", Millis(5000));
  return result;
}

}  // namespace

const std::vector<std::string>& check_step_names() {
  static const std::vector<std::string> names = {"scan", "load", "params", "set", "state", "audio", "editor", "unload"};
  return names;
}

bool PluginCheck::failed() const {
  return std::ranges::any_of(steps, [](const CheckStep& s) { return s.result == Result::Failed; });
}

PluginCheck check_plugin(const std::string& engine_path, const PluginRef& plugin, const CheckStep& listed) {
  PluginCheck check{plugin, std::filesystem::path(plugin.path).filename().string(), format_of(plugin), {listed}};
  SessionConfig config;
  config.engine_path = engine_path;
  config.period = kPeriodFrames;
  config.rate = kRate;
  config.plugins = {plugin};
  config.audio_optional = true;  // a plug-in the engine cannot process is checked without audio
  auto session = ChainSession::open(config);
  const auto skip_rest = [&](const std::string& why) {
    for (std::size_t i = check.steps.size(); i < check_step_names().size(); ++i)
      check.steps.push_back(step(check_step_names()[i], Result::Skipped, why));
  };
  if (!session) {
    check.steps.push_back(step("load", Result::Failed, session.error()));
    skip_rest("it did not load");
    return check;
  }
  if (!session->slots()[0].name.empty()) check.name = session->slots()[0].name;
  else if (!plugin.uid.empty()) check.name = plugin.uid;
  check.steps.push_back(step("load", Result::Held, session->prepared() ? "live at 48000 Hz" : "loaded; not stereo, so without audio"));

  auto listing = session->list_params(1);
  check.steps.push_back(listing ? step("params", Result::Held, std::to_string(listing->value("parameters", Json::array()).size()) + " parameters")
                                : step("params", Result::Failed, listing.error()));
  using Check = std::function<CheckStep()>;
  const Check checks[] = {
      [&] { return listing ? check_set(*session, *listing) : step("set", Result::Skipped, "no parameter listing"); },
      [&] { return check_state(*session, engine_path, plugin); },
      [&] { return check_audio(*session); },
      [&] { return check_editor(*session); },
  };
  for (const Check& next : checks) {
    if (auto gone = engine_gone(*session)) {
      skip_rest(*gone);
      return check;
    }
    check.steps.push_back(next());
  }
  auto closed = session->close();
  check.steps.push_back(closed ? step("unload", Result::Held, "the engine ended cleanly") : step("unload", Result::Failed, closed.error()));
  return check;
}

}  // namespace velt::drive
