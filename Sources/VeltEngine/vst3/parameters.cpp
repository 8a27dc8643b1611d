// The parameter table, display texts and the plug-in's own text <-> value conversions, all from the
// edit controller; a value the host set that the processor has not been handed yet is listed as set,
// since some plug-ins report a value only once their processor has it. Main thread; the audio thread
// may be processing meanwhile, so nothing here touches the live fields or the consumer side of the
// edit ring.
#include <charconv>
#include <cmath>

#include "adapter_support/param_helpers.h"
#include "vst3/live_processing.h"
#include "vst3/vst3_impl.h"
#include "vst3/vst3_text.h"
#include "platform/thread_role.h"

namespace mosk {

using namespace Steinberg;

namespace {

// "%.6g" of a finite value, "0" otherwise; independent of the locale.
std::string plain_text(double value) {
  if (!std::isfinite(value)) return "0";
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
  return std::string(buffer, result.ptr);
}

// The plug-in's display text of a normalized value, else its plain value.
std::string display_text(Vst::IEditController& controller, Vst::ParamID id, double normalized) {
  Vst::String128 text = {};
  if (controller.getParamStringByValue(id, normalized, text) == kResultOk) {
    std::string converted = vst3host::utf16_to_utf8(text, 128);
    if (!converted.empty()) return converted;
  }
  return plain_text(controller.normalizedParamToPlain(id, normalized));
}

Error unreadable_text(const std::string& text) {
  return make_error(ExitCode::PLUGIN_STATE_FAILED, "The plug-in does not read \"" + text + "\" as a value.");
}

}  // namespace

std::expected<ParameterTable, Error> Vst3Adapter::parameters(const ParameterQuery& query) {
  thread_role::expect_main();
  ParameterTable table;
  Vst::IEditController* controller = impl_->controller;
  if (controller == nullptr) return table;

  const int32 count = controller->getParameterCount();
  std::uint32_t index = 0;
  for (int32 i = 0; i < count; ++i) {
    Vst::ParameterInfo info{};
    if (controller->getParameterInfo(i, info) != kResultOk) continue;
    table.total += 1;
    if ((info.flags & Vst::ParameterInfo::kIsHidden) != 0) {
      table.hidden += 1;
      continue;
    }
    const std::string id = std::to_string(info.id);
    const std::string name = vst3host::utf16_to_utf8(info.title, 128);
    const bool automatable = (info.flags & Vst::ParameterInfo::kCanAutomate) != 0;
    if (automatable) table.automatable += 1;
    if (!parameter_selected(query, id, name, automatable)) {
      index += 1;
      continue;
    }

    const double min = controller->normalizedParamToPlain(info.id, 0.0);
    const double max = controller->normalizedParamToPlain(info.id, 1.0);
    ParamInfo param;
    param.id = id;
    param.index = index;
    param.name = name;
    param.default_normalized = fmt_norm(info.defaultNormalizedValue);
    param.unit = vst3host::utf16_to_utf8(info.units, 128);
    param.min_text = plain_text(min);
    param.max_text = plain_text(max);
    param.stepped = info.stepCount > 0;
    if (param.stepped) {
      double step = std::fabs((max - min) / info.stepCount);
      if (step == 0.0) step = 1.0;
      param.step = plain_text(step);
    }
    param.default_text = display_text(*controller, info.id, info.defaultNormalizedValue);
    param.automatable = automatable;
    param.read_only = (info.flags & Vst::ParameterInfo::kIsReadOnly) != 0;
    param.has_value = true;
    const double current = vst3live::current_value(*impl_, info.id);
    param.value_normalized = fmt_norm(current);
    param.value_text = display_text(*controller, info.id, current);

    auto grid = value_point_grid(param.stepped, param.stepped ? std::int64_t{info.stepCount} + 1 : 0, query.value_points);
    if (!grid) return std::unexpected(std::move(grid.error()));
    for (double position : *grid) {
      param.value_points.push_back({fmt_norm(position), display_text(*controller, info.id, position)});
    }
    table.params.push_back(std::move(param));
    index += 1;
  }
  return table;
}

std::expected<double, Error> Vst3Adapter::normalized_from_text(const std::string& id, const std::string& text) {
  thread_role::expect_main();
  Vst::IEditController* controller = impl_->controller;
  if (controller == nullptr) return std::unexpected(unreadable_text(text));
  std::optional<std::u16string> converted = vst3host::utf8_to_string128(text);
  if (!converted) return std::unexpected(unreadable_text(text));

  Vst::String128 units = {};
  for (std::size_t i = 0; i < converted->size(); ++i) units[i] = static_cast<Vst::TChar>((*converted)[i]);
  Vst::ParamValue value = 0.0;
  if (controller->getParamValueByString(vst3live::parse_param_id(id), units, value) != kResultOk ||
      !std::isfinite(value) || value < 0.0 || value > 1.0) {
    return std::unexpected(unreadable_text(text));
  }
  return value;
}

std::expected<std::string, Error> Vst3Adapter::text_from_normalized(const std::string& id, double normalized) {
  thread_role::expect_main();
  Vst::IEditController* controller = impl_->controller;
  if (controller == nullptr) return std::unexpected(make_error(ExitCode::PLUGIN_STATE_FAILED, "No VST3 controller."));
  return display_text(*controller, vst3live::parse_param_id(id), normalized);
}

}  // namespace mosk
