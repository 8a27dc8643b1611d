#include "settings.h"

#include <cctype>
#include <cmath>

namespace velt::drive {

std::expected<std::pair<std::string, std::string>, std::string> parse_assignment(const std::string& text) {
  auto eq = text.find('=');
  if (eq == std::string::npos || eq == 0) return std::unexpected("expected PARAM=TEXT, not \"" + text + "\"");
  return std::pair{text.substr(0, eq), text.substr(eq + 1)};
}

std::optional<std::pair<int, std::string>> parse_numbered(const std::string& text, std::size_t plugin_count) {
  auto colon = text.find(':');
  if (colon == std::string::npos || colon == 0) return std::nullopt;
  int number = 0;
  for (std::size_t i = 0; i < colon; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(text[i])) || number >= 1000) return std::nullopt;
    number = number * 10 + (text[i] - '0');
  }
  if (number < 1 || number > static_cast<int>(plugin_count)) return std::nullopt;
  return std::pair{number, text.substr(colon + 1)};
}

std::expected<std::vector<Assignment>, std::string> parse_assignments(std::span<const std::string> texts) {
  std::vector<Assignment> assignments;
  for (const auto& text : texts) {
    auto pair = parse_assignment(text);
    if (!pair) return std::unexpected(pair.error());
    assignments.push_back({pair->first, pair->second});
  }
  return assignments;
}

namespace {

// Whether the plug-in now reads the value a param-set event `set` reports; a parameter listed without
// a value cannot tell and counts as held.
std::expected<bool, std::string> value_held(ChainSession& session, int slot_id, const Json& set) {
  auto listed = session.list_params(slot_id, set.value("name", ""));
  if (!listed) return std::unexpected(listed.error());
  for (const Json& p : listed->value("parameters", Json::array())) {
    if (p.value("id", "") != set.value("id", "") || !p.contains("normalized")) continue;
    return std::fabs(p.value("normalized", 0.0) - set.value("normalized", 0.0)) < 1e-3;
  }
  return true;
}

}  // namespace

std::expected<void, std::string> apply_assignments(ChainSession& session, int slot_id,
                                                   std::span<const Assignment> assignments) {
  for (const auto& assignment : assignments) {
    auto set = session.set_param(slot_id, assignment.param, assignment.text);
    if (!set) return std::unexpected("set " + assignment.param + ": " + set.error());
    if (session.prepared()) continue;
    // Without audio the value must have reached the plug-in already: some plug-ins take settings only
    // with the audio they process.
    auto held = value_held(session, slot_id, *set);
    if (!held) return std::unexpected("set " + assignment.param + ": " + held.error());
    if (!*held)
      return std::unexpected("set " + assignment.param +
                             ": this plug-in takes settings only while it processes audio, and the engine processes "
                             "only plug-ins with stereo input and output");
  }
  return {};
}

}  // namespace velt::drive
