// Parameters of an Audio Unit: the table with current values and sample points, display texts, the
// reading of typed values, and setting a value while the unit may be rendering. All from the global
// scope, element 0; Audio Units speak plain values, the engine normalized ones.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "adapter_support/param_helpers.h"
#include "au/au_impl.h"
#include "text.h"
#include "platform/thread_role.h"

namespace mosk {

namespace {

// One parameter's id and info record; frees the name string when the unit hands it over.
struct AuParam {
  AudioUnitParameterID id = 0;
  AudioUnitParameterInfo info{};

  AuParam() = default;
  AuParam(const AuParam&) = delete;
  AuParam(AuParam&& o) noexcept : id(o.id), info(o.info) { o.info.cfNameString = nullptr; }
  ~AuParam() {
    const UInt32 both = kAudioUnitParameterFlag_HasCFNameString | kAudioUnitParameterFlag_CFNameRelease;
    if ((info.flags & both) == both && info.cfNameString != nullptr) plist_free(info.cfNameString);
  }
  double lo() const { return info.minValue; }
  double hi() const { return info.maxValue; }
  bool stepped() const { return info.unit == kAudioUnitParameterUnit_Indexed; }
  bool writable() const { return info.flags & kAudioUnitParameterFlag_IsWritable; }
  bool automatable() const { return writable() && !(info.flags & kAudioUnitParameterFlag_NonRealTime); }
  double normalized(double v) const { return lo() >= hi() ? 0.0 : std::clamp((v - lo()) / (hi() - lo()), 0.0, 1.0); }
  double plain(double x) const { return lo() + x * (hi() - lo()); }
};

Error param_error(std::string message) { return make_error(ExitCode::PLUGIN_STATE_FAILED, std::move(message)); }

std::optional<AuParam> read_param(AudioUnit unit, AudioUnitParameterID id) {
  AuParam p;
  p.id = id;
  UInt32 size = sizeof(p.info);
  if (AudioUnitGetProperty(unit, kAudioUnitProperty_ParameterInfo, kAudioUnitScope_Global, id, &p.info, &size) != noErr)
    return std::nullopt;
  return p;
}

std::vector<AuParam> fetch_params(AudioUnit unit) {
  std::vector<AuParam> params;
  UInt32 size = 0;
  if (AudioUnitGetPropertyInfo(unit, kAudioUnitProperty_ParameterList, kAudioUnitScope_Global, 0, &size, nullptr) !=
          noErr ||
      size < sizeof(AudioUnitParameterID))
    return params;
  std::vector<AudioUnitParameterID> ids(size / sizeof(AudioUnitParameterID));
  size = static_cast<UInt32>(ids.size() * sizeof(AudioUnitParameterID));
  if (AudioUnitGetProperty(unit, kAudioUnitProperty_ParameterList, kAudioUnitScope_Global, 0, ids.data(), &size) != noErr)
    return params;
  ids.resize(size / sizeof(AudioUnitParameterID));
  for (AudioUnitParameterID id : ids)
    if (auto p = read_param(unit, id)) params.push_back(std::move(*p));
  return params;
}

std::string param_name(const AuParam& p) {
  if ((p.info.flags & kAudioUnitParameterFlag_HasCFNameString) && p.info.cfNameString != nullptr)
    return au::plist_text(p.info.cfNameString);
  const char* end = static_cast<const char*>(std::memchr(p.info.name, 0, sizeof p.info.name));
  return sanitize_utf8(std::string_view(p.info.name, end ? end - p.info.name : sizeof p.info.name));
}

std::string au_unit_string(AudioUnitParameterUnit unit) {
  switch (unit) {
    case kAudioUnitParameterUnit_Percent: return "%";
    case kAudioUnitParameterUnit_Seconds: return "s";
    case kAudioUnitParameterUnit_SampleFrames: return "frames";
    case kAudioUnitParameterUnit_Hertz: return "Hz";
    case kAudioUnitParameterUnit_Cents:
    case kAudioUnitParameterUnit_AbsoluteCents: return "cents";
    case kAudioUnitParameterUnit_RelativeSemiTones: return "semitones";
    case kAudioUnitParameterUnit_Decibels: return "dB";
    case kAudioUnitParameterUnit_Degrees: return "deg";
    case kAudioUnitParameterUnit_Octaves: return "oct";
    case kAudioUnitParameterUnit_BPM: return "bpm";
    case kAudioUnitParameterUnit_Milliseconds: return "ms";
    default: return {};
  }
}

std::string g6(double v) {
  if (!std::isfinite(v)) return "0";
  char text[64];
  std::snprintf(text, sizeof text, "%.6g", v);
  return text;
}

// The unit's value strings of an indexed parameter; empty when it offers none.
std::vector<std::string> value_strings(AudioUnit unit, const AuParam& p) {
  std::vector<std::string> names;
  plist_t list = nullptr;
  UInt32 size = sizeof(list);
  if (AudioUnitGetProperty(unit, kAudioUnitProperty_ParameterValueStrings, kAudioUnitScope_Global, p.id, &list, &size) !=
          noErr ||
      list == nullptr)
    return names;
  au::OwnedPlist owned(list);
  if (plist_get_node_type(list) != PLIST_ARRAY) return names;
  for (uint32_t i = 0; i < plist_array_get_size(list); ++i) names.push_back(au::plist_text(plist_array_get_item(list, i)));
  return names;
}

std::string value_text(AudioUnit unit, const AuParam& p, double v) {
  const AudioUnitParameterValue value = static_cast<AudioUnitParameterValue>(v);
  AudioUnitParameterStringFromValue query{p.id, &value, nullptr};
  UInt32 size = sizeof(query);
  if (AudioUnitGetProperty(unit, kAudioUnitProperty_ParameterStringFromValue, kAudioUnitScope_Global, 0, &query, &size) ==
          noErr &&
      size == sizeof(query) && query.outString != nullptr) {
    au::OwnedPlist owned(query.outString);
    std::string text = au::plist_text(query.outString);
    if (!text.empty()) return text;
  }
  if (p.stepped()) {
    const auto names = value_strings(unit, p);
    const long index = std::lround(v - p.lo());
    if (index >= 0 && static_cast<size_t>(index) < names.size() && !names[index].empty()) return names[index];
  }
  const std::string unit_text = au_unit_string(p.info.unit);
  std::string text = g6(v);
  if (!unit_text.empty() && unit_text != "%") text += ' ';
  text.append(unit_text);
  return text;
}

std::optional<double> au_plain_from_text(AudioUnit unit, const AuParam& p, const std::string& text) {
  au::OwnedPlist string(plist_new_string(text.c_str()));
  AudioUnitParameterValueFromString query{p.id, static_cast<plist_t>(string.get()), 0};
  UInt32 size = sizeof(query);
  if (AudioUnitGetProperty(unit, kAudioUnitProperty_ParameterValueFromString, kAudioUnitScope_Global, 0, &query, &size) ==
          noErr &&
      size == sizeof(query) && std::isfinite(query.outValue))
    return query.outValue;
  if (p.stepped()) {
    const auto names = value_strings(unit, p);
    for (size_t i = 0; i < names.size(); ++i)
      if (names[i] == text) return p.lo() + static_cast<double>(i);
  }
  return std::nullopt;
}

std::optional<AuParam> au_param(AudioUnit unit, const std::string& id_text) {
  if (unit == nullptr) return std::nullopt;
  return read_param(unit, static_cast<AudioUnitParameterID>(std::strtoul(id_text.c_str(), nullptr, 10)));
}

}  // namespace

std::expected<ParameterTable, Error> AuAdapter::parameters(const ParameterQuery& query) {
  thread_role::expect_main();
  ParameterTable table;
  AudioUnit unit = impl_->instance;
  if (unit == nullptr) return table;
  const std::vector<AuParam> params = fetch_params(unit);
  table.total = params.size();
  if (!query.automatable_only && query.match.empty()) table.params.reserve(params.size());
  for (size_t i = 0; i < params.size(); ++i) {
    const AuParam& p = params[i];
    const bool automatable = p.automatable();
    if (automatable) ++table.automatable;
    const std::string id = std::to_string(p.id), name = param_name(p);
    if (!parameter_selected(query, id, name, automatable)) continue;

    ParamInfo info;
    info.id = id;
    info.index = static_cast<std::uint32_t>(i);
    info.name = name;
    info.default_normalized = fmt_norm(p.normalized(p.info.defaultValue));
    info.unit = au_unit_string(p.info.unit);
    info.min_text = g6(p.lo());
    info.max_text = g6(p.hi());
    info.stepped = p.stepped();
    if (p.stepped()) info.step.push_back('1');  // "1"
    info.default_text = value_text(unit, p, p.info.defaultValue);
    info.automatable = automatable;
    info.read_only = !p.writable();
    AudioUnitParameterValue current = 0;
    info.has_value = AudioUnitGetParameter(unit, p.id, kAudioUnitScope_Global, 0, &current) == noErr;
    if (info.has_value) {
      info.value_normalized = fmt_norm(p.normalized(current));
      info.value_text = value_text(unit, p, current);
    }
    const std::int64_t steps = p.stepped() ? std::llround(p.hi() - p.lo()) + 1 : 0;
    auto grid = value_point_grid(p.stepped(), steps, query.value_points);
    if (!grid) return std::unexpected(std::move(grid.error()));
    for (double position : *grid) {
      double plain = p.plain(position);
      if (p.stepped()) plain = std::round(plain);
      info.value_points.push_back({fmt_norm(position), value_text(unit, p, plain)});
    }
    table.params.push_back(std::move(info));
  }
  return table;
}

std::expected<double, Error> AuAdapter::normalized_from_text(const std::string& id, const std::string& text) {
  thread_role::expect_main();
  auto p = au_param(impl_->instance, id);
  if (!p) return std::unexpected(param_error("Unknown parameter."));
  std::optional<double> v = au_plain_from_text(impl_->instance, *p, text);
  if (!v) v = plain_from_number_text(text, au_unit_string(p->info.unit));
  if (!v || *v < p->lo() || *v > p->hi())
    return std::unexpected(param_error("The plug-in does not read \"" + text + "\" as a value."));
  return p->lo() >= p->hi() ? 0.0 : (*v - p->lo()) / (p->hi() - p->lo());
}

std::expected<std::string, Error> AuAdapter::text_from_normalized(const std::string& id, double normalized) {
  thread_role::expect_main();
  auto p = au_param(impl_->instance, id);
  if (!p) return std::unexpected(param_error("Unknown parameter."));
  return value_text(impl_->instance, *p, p->plain(normalized));
}

std::optional<Error> AuAdapter::live_set_parameter(const std::string& id, double normalized) {
  thread_role::expect_main();
  if (impl_->instance == nullptr) return param_error("No Audio Unit is loaded.");
  auto p = au_param(impl_->instance, id);
  if (!p) return param_error("Unknown parameter.");
  AudioUnitSetParameter(impl_->instance, p->id, kAudioUnitScope_Global, 0,
                        static_cast<AudioUnitParameterValue>(p->plain(normalized)), 0);
  const AudioUnitParameter changed{impl_->instance, p->id, kAudioUnitScope_Global, 0};
  AUParameterListenerNotify(nullptr, nullptr, &changed);
  return std::nullopt;
}

}  // namespace mosk
