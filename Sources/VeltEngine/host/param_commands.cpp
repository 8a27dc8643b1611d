#include "param_commands.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "host/json_fields.h"

namespace mosk {
namespace {

using nlohmann::json;
using namespace velt::engine;  // the field and text rules of json_fields

constexpr std::size_t kListLimit = 100;
constexpr std::size_t kMinChoices = 2;
constexpr std::size_t kMaxChoices = 24;
constexpr std::size_t kNamedCandidates = 8;
constexpr const char* kNotLoaded = "The plug-in is not loaded.";
constexpr const char* kValueNotANumber =
    "The value is not a finite number; give a normalized value from 0 to 1, or the value as text.";

json echoed_req(const json& command) { return echoed(command, "req", 0); }

std::string lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

double rounded4(double value) { return std::round(value * 10000.0) / 10000.0; }

// value_normalized is written by fmt_norm; anything unreadable or not finite counts as 0.
double number_from_text(const std::string& text) {
  double value = 0.0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (result.ec != std::errc() || !std::isfinite(value)) return 0.0;
  return value;
}

json param_error(std::int32_t slot_id, const json& req, const std::string& message) {
  return {{"event", "param-error"}, {"slot", slot_id}, {"req", req}, {"message", wire_text(message)}};
}

ParameterQuery command_query() {
  ParameterQuery query;
  query.automatable_only = false;
  query.value_points = ValuePointRequest{ValuePointRequest::DEFAULT, 5};
  return query;
}

// Only automatable, writable parameters take part in the parameter commands.
std::vector<ParamInfo> settable_params(std::vector<ParamInfo> params) {
  std::erase_if(params, [](const ParamInfo& p) { return !p.automatable || p.read_only; });
  return params;
}

json param_object(const ParamInfo& param) {
  json object = {{"id", wire_text(param.id)}, {"name", wire_text(param.name)}};
  if (param.has_value) {
    object["value"] = wire_text(param.value_text);
    object["normalized"] = rounded4(number_from_text(param.value_normalized));
  }
  if (!param.unit.empty()) object["unit"] = wire_text(param.unit);
  const std::size_t points = param.value_points.size();
  if (param.stepped && points >= kMinChoices && points <= kMaxChoices) {
    auto choices = json::array();
    for (const auto& point : param.value_points) choices.push_back(wire_text(point.text));
    object["choices"] = std::move(choices);
  }
  return object;
}

// The parameter "param" names, or the refusal message when it names none or several.
std::expected<const ParamInfo*, std::string> find_param(const std::vector<ParamInfo>& params, const std::string& wanted) {
  for (const auto& p : params) {
    if (p.id == wanted) return &p;
  }
  const std::string wanted_lower = lower(wanted);
  for (const auto& p : params) {
    if (lower(p.name) == wanted_lower) return &p;
  }
  std::vector<const ParamInfo*> candidates;
  for (const auto& p : params) {
    if (lower(p.name).find(wanted_lower) != std::string::npos) candidates.push_back(&p);
  }
  if (candidates.size() == 1) return candidates.front();
  if (candidates.empty()) return std::unexpected("The plug-in has no control " + wanted + "; parameters lists them.");
  std::string message = wanted + " could be ";
  const std::size_t named = std::min(candidates.size(), kNamedCandidates);
  for (std::size_t i = 0; i < named; ++i) {
    if (i > 0) message += ", ";
    message += wire_text(candidates[i]->name);
  }
  message += ". Give the id or the full name.";
  return std::unexpected(message);
}

std::string text_refusal(const std::string& reason, const ParamInfo& param) {
  std::string message = reason;
  if (!param.unit.empty()) message += " Try a number in " + param.unit + ".";
  message += " Its range is " + param.min_text + " to " + param.max_text + ".";
  return message;
}

// The normalized value the command asks for, or the refusal message.
std::expected<double, std::string> requested_value(const json& command, const ParamInfo& param, PluginAdapter& adapter) {
  if (const auto text = command.find("text"); text != command.end()) {
    auto read = adapter.normalized_from_text(param.id, read_string(command, "text"));
    if (!read) return std::unexpected(text_refusal(read.error().message, param));
    // A plug-in's reading is not trusted to stay in range or to be a number at all.
    if (std::isnan(*read)) return std::unexpected(text_refusal("The plug-in gave no number for that text.", param));
    return std::clamp(*read, 0.0, 1.0);
  }
  // A value that is not a number (a number beyond a double's range reads as null) sets nothing: 0 would
  // be a setting nobody asked for.
  const auto value = command.find("value");
  if (value == command.end()) return 0.0;
  if (!value->is_number() || !std::isfinite(value->get<double>())) return std::unexpected(kValueNotANumber);
  return std::clamp(value->get<double>(), 0.0, 1.0);
}

}  // namespace

json run_list_params(const json& command, std::int32_t slot_id, PluginAdapter* adapter) {
  const json req = echoed_req(command);
  if (adapter == nullptr) return param_error(slot_id, req, kNotLoaded);
  auto table = adapter->parameters(command_query());
  if (!table) return param_error(slot_id, req, table.error().message);

  const std::string search = lower(read_string(command, "search"));
  auto parameters = json::array();
  std::size_t matched = 0;
  for (const auto& param : settable_params(std::move(table->params))) {
    if (!search.empty() && lower(param.name).find(search) == std::string::npos) continue;
    if (++matched <= kListLimit) parameters.push_back(param_object(param));
  }
  json event = {{"event", "params"}, {"slot", slot_id}, {"req", req}, {"parameters", std::move(parameters)}};
  if (matched > kListLimit) event["more"] = matched - kListLimit;
  return event;
}

json run_set_param(const json& command, std::int32_t slot_id, PluginAdapter* adapter) {
  const json req = echoed_req(command);
  if (adapter == nullptr) return param_error(slot_id, req, kNotLoaded);
  auto table = adapter->parameters(command_query());
  if (!table) return param_error(slot_id, req, table.error().message);

  const std::vector<ParamInfo> params = settable_params(std::move(table->params));
  const auto found = find_param(params, read_string(command, "param"));
  if (!found) return param_error(slot_id, req, found.error());
  const ParamInfo& param = **found;

  const auto value = requested_value(command, param, *adapter);
  if (!value) return param_error(slot_id, req, value.error());
  if (auto failed = adapter->live_set_parameter(param.id, *value)) return param_error(slot_id, req, failed->message);

  const auto shown = adapter->text_from_normalized(param.id, *value);
  return {{"event", "param-set"},
          {"slot", slot_id},
          {"req", req},
          {"id", wire_text(param.id)},
          {"name", wire_text(param.name)},
          {"value", shown ? wire_text(*shown) : std::string()},
          {"normalized", rounded4(*value)}};
}

}  // namespace mosk
