#include "host/json_fields.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

#include "text.h"

namespace velt::engine {

const Json* member(const Json& command, std::string_view key) {
  if (!command.is_object()) return nullptr;
  auto it = command.find(key);
  return it == command.end() ? nullptr : &*it;
}

namespace {

template <typename T>
T saturate(double v) {
  if (std::isnan(v)) return 0;
  double t = std::trunc(v);
  if (t <= static_cast<double>(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
  if (t >= static_cast<double>(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
  return static_cast<T>(t);
}

std::int32_t id_from_text(const std::string& s) {
  std::size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  std::int64_t value = 0;
  for (; i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])); ++i) {
    value = value * 10 + (s[i] - '0');
    if (value > std::int64_t{1} << 32) value = std::int64_t{1} << 32;  // saturated below
  }
  if (negative) value = -value;
  return saturate<std::int32_t>(static_cast<double>(value));
}

}  // namespace

std::int32_t id_from_value(const Json& value) {
  if (value.is_number_integer() && value.is_number_unsigned()) {
    auto u = value.get<std::uint64_t>();
    return u > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()) ? std::numeric_limits<std::int32_t>::max()
                                                                                  : static_cast<std::int32_t>(u);
  }
  if (value.is_number_integer()) {
    auto i = value.get<std::int64_t>();
    if (i < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
    if (i > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(i);
  }
  if (value.is_number_float()) return saturate<std::int32_t>(value.get<double>());
  if (value.is_string()) return id_from_text(value.get_ref<const std::string&>());
  return 0;
}

std::int32_t read_id(const Json& command, std::string_view key) {
  const Json* v = member(command, key);
  return v ? id_from_value(*v) : 0;
}

std::uint32_t read_u32(const Json& command, std::string_view key) {
  const Json* v = member(command, key);
  if (!v) return 0;
  constexpr auto kMax = std::numeric_limits<std::uint32_t>::max();
  if (v->is_number_unsigned()) {
    auto u = v->get<std::uint64_t>();
    return u > kMax ? kMax : static_cast<std::uint32_t>(u);
  }
  if (v->is_number_integer()) return v->get<std::int64_t>() < 0 ? kMax : static_cast<std::uint32_t>(std::min<std::int64_t>(v->get<std::int64_t>(), kMax));
  if (v->is_number_float()) {
    double d = std::trunc(v->get<double>());
    if (std::isnan(d)) return 0;
    if (d < 0 || d >= static_cast<double>(kMax)) return kMax;
    return static_cast<std::uint32_t>(d);
  }
  return 0;
}

std::int64_t read_integer(const Json& command, std::string_view key) {
  const Json* v = member(command, key);
  if (!v) return 0;
  if (v->is_number_unsigned()) {
    auto u = v->get<std::uint64_t>();
    constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    return u > kMax ? std::numeric_limits<std::int64_t>::max() : static_cast<std::int64_t>(u);
  }
  if (v->is_number_integer()) return v->get<std::int64_t>();
  if (v->is_number_float()) return saturate<std::int64_t>(v->get<double>());
  return 0;
}

std::string read_string(const Json& command, std::string_view key) {
  const Json* v = member(command, key);
  return v && v->is_string() ? v->get<std::string>() : std::string();
}

Json echoed(const Json& command, std::string_view key, Json fallback) {
  const Json* v = member(command, key);
  return v ? *v : fallback;
}

bool read_flag(const Json& command, std::string_view key) {
  const Json* v = member(command, key);
  if (!v) return false;
  if (v->is_boolean()) return v->get<bool>();
  if (v->is_number()) return v->get<double>() != 0.0;
  return false;
}

std::string wire_text(std::string_view bytes) {
  return mosk::sanitize_utf8(bytes) == bytes ? std::string(bytes) : std::string();
}

Json error_event(std::string_view what, std::int32_t slot, std::string_view message) {
  return {{"event", "error"}, {"what", wire_text(what)}, {"slot", slot}, {"message", wire_text(message)}};
}

}  // namespace velt::engine
