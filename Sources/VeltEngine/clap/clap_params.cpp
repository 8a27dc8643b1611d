// Parameters: the ParameterTable from "clap.params", and conversions between normalized values and
// the plug-in's display text. Main thread; the plug-in may be processing meanwhile.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "adapter_support/param_helpers.h"
#include "clap/clap_impl.h"
#include "text.h"
#include "platform/thread_role.h"

namespace mosk {

namespace {

Error state_failed(std::string message) { return make_error(ExitCode::PLUGIN_STATE_FAILED, std::move(message)); }

std::string number_text(double value) {
  if (!std::isfinite(value)) return "0";
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.6g", value);
  return buffer;
}

double normalized_of(const clap::clap_param_info& info, double plain) {
  const double range = info.max_value - info.min_value;
  if (!(range > 0.0)) return 0.0;
  const double normalized = (plain - info.min_value) / range;
  return normalized < 0.0 ? 0.0 : (normalized > 1.0 ? 1.0 : normalized);
}

double plain_of(const clap::clap_param_info& info, double normalized) {
  return std::fma(normalized, info.max_value - info.min_value, info.min_value);
}

// The plug-in's text for a plain value; on refusal "%.6g" (or "0" when not finite). With
// reject_empty, an empty text from the plug-in also falls back to the number.
std::string display_text(const clap::clap_plugin* plugin, const clap::clap_plugin_params& params,
                         clap::clap_id id, double plain, bool reject_empty) {
  if (params.value_to_text) {
    char buffer[256] = {};
    if (params.value_to_text(plugin, id, plain, buffer, sizeof buffer)) {
      buffer[sizeof buffer - 1] = '\0';
      if (!reject_empty || buffer[0] != '\0') return sanitize_utf8(buffer);
    }
  }
  return number_text(plain);
}

std::string name_of(const clap::clap_param_info& info) {
  return sanitize_utf8(std::string_view(info.name, strnlen(info.name, sizeof info.name)));
}

}  // namespace

clap::clap_id parse_param_id(const std::string& text) {
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return static_cast<clap::clap_id>(value & 0xFFFFFFFFu);
}

std::optional<clap::clap_param_info> clap_param(const clap::clap_plugin* plugin,
                                                const clap::clap_plugin_params* params, clap::clap_id id) {
  if (!plugin || !params || !params->count || !params->get_info) return std::nullopt;
  const std::uint32_t count = params->count(plugin);
  for (std::uint32_t index = 0; index < count; ++index) {
    clap::clap_param_info info{};
    if (params->get_info(plugin, index, &info) && info.id == id) return info;
  }
  return std::nullopt;
}

std::expected<ParameterTable, Error> ClapAdapter::parameters(const ParameterQuery& query) {
  thread_role::expect_main();
  ParameterTable table;
  auto* params = impl_->extension<clap::clap_plugin_params>(clap::ext_params);
  if (!params || !params->count || !params->get_info) return table;
  const clap::clap_plugin* plugin = impl_->plugin.get();

  const std::uint32_t count = params->count(plugin);
  if (!query.automatable_only && query.match.empty()) table.params.reserve(count);

  std::uint32_t ordinal = 0;
  for (std::uint32_t index = 0; index < count; ++index) {
    clap::clap_param_info info{};
    if (!params->get_info(plugin, index, &info)) continue;
    ++table.total;
    if (info.flags & clap::param_is_hidden) {
      ++table.hidden;
      continue;
    }
    const std::uint32_t position = ordinal++;
    const bool automatable = (info.flags & clap::param_is_automatable) != 0;
    if (automatable) ++table.automatable;

    const std::string id_text = std::to_string(info.id);
    const std::string name = name_of(info);
    if (query.automatable_only && !automatable) continue;
    if (!query.match.empty() && !parameter_selected(query, id_text, name, automatable)) continue;

    const bool stepped = (info.flags & clap::param_is_stepped) != 0;
    ParamInfo entry;
    entry.id = id_text;
    entry.index = position;
    entry.name = name;
    entry.default_normalized = fmt_norm(normalized_of(info, info.default_value));
    entry.min_text = number_text(info.min_value);
    entry.max_text = number_text(info.max_value);
    entry.stepped = stepped;
    entry.step = stepped ? "1" : "";
    entry.default_text = display_text(plugin, *params, info.id, info.default_value, false);
    entry.automatable = automatable;
    entry.read_only = (info.flags & clap::param_is_readonly) != 0;
    double value = 0.0;
    entry.has_value = params->get_value && params->get_value(plugin, info.id, &value);
    if (entry.has_value) {
      entry.value_normalized = fmt_norm(normalized_of(info, value));
      entry.value_text = display_text(plugin, *params, info.id, value, false);
    }

    const std::int64_t steps =
        stepped ? static_cast<std::int64_t>(std::round(info.max_value - info.min_value)) + 1 : 0;
    auto grid = value_point_grid(stepped, steps, query.value_points);
    if (!grid) return std::unexpected(std::move(grid.error()));
    for (double position_normalized : *grid) {
      double plain = info.min_value + position_normalized * (info.max_value - info.min_value);
      if (stepped) plain = std::round(plain);
      entry.value_points.push_back(
          ValuePoint{fmt_norm(position_normalized), display_text(plugin, *params, info.id, plain, false)});
    }
    table.params.push_back(std::move(entry));
  }
  return table;
}

std::expected<double, Error> ClapAdapter::normalized_from_text(const std::string& id, const std::string& text) {
  thread_role::expect_main();
  auto* params = impl_->extension<clap::clap_plugin_params>(clap::ext_params);
  const auto info = clap_param(impl_->plugin.get(), params, parse_param_id(id));
  if (!info) return std::unexpected(state_failed("Unknown parameter."));

  double plain = std::nan("");
  double read = 0.0;
  if (params->text_to_value && params->text_to_value(impl_->plugin.get(), info->id, text.c_str(), &read)) {
    plain = read;
  } else if (auto number = plain_from_number_text(text, "")) {
    plain = *number;
  }
  if (std::isfinite(plain) && info->min_value <= plain && plain <= info->max_value) {
    return normalized_of(*info, plain);
  }
  return std::unexpected(state_failed("The plug-in does not read \"" + text + "\" as a value."));
}

std::expected<std::string, Error> ClapAdapter::text_from_normalized(const std::string& id, double normalized) {
  thread_role::expect_main();
  auto* params = impl_->extension<clap::clap_plugin_params>(clap::ext_params);
  const auto info = clap_param(impl_->plugin.get(), params, parse_param_id(id));
  if (!info) return std::unexpected(state_failed("Unknown parameter."));
  return display_text(impl_->plugin.get(), *params, info->id, plain_of(*info, normalized), true);
}

}  // namespace mosk
