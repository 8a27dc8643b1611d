#include "au/au_component_codes.h"

#include <cmath>

namespace mosk::au {

namespace {

// A real number as the integer it holds, as a 32-bit code; 0 when it holds none.
std::uint32_t code_of_real(double value) {
  if (!std::isfinite(value) || std::fabs(value) >= 9.2e18) return 0;
  return static_cast<std::uint32_t>(static_cast<std::int64_t>(value));
}

std::uint32_t member_code(const velt::PlistValue& entry, std::string_view key) {
  const velt::PlistValue* member = entry.member(key);
  return member ? four_char_code(*member) : 0;
}

}  // namespace

std::uint32_t four_char_code(const velt::PlistValue& value) {
  if (const auto* text = value.as<std::string>()) {
    std::uint32_t code = 0;
    for (std::size_t i = 0; i < 4; ++i) code = code << 8 | (i < text->size() ? static_cast<unsigned char>((*text)[i]) : ' ');
    return code;
  }
  if (const auto* integer = value.as<velt::PlistValue::Integer>()) return static_cast<std::uint32_t>(integer->bits);
  if (const auto* real = value.as<double>()) return code_of_real(*real);
  return 0;
}

std::string four_char_text(std::uint32_t code) {
  std::string text;
  for (int shift = 24; shift >= 0; shift -= 8) {
    const auto byte = static_cast<unsigned char>(code >> shift);
    if (byte == 0) break;
    text += byte >= 32 && byte <= 126 ? static_cast<char>(byte) : '?';
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::optional<ComponentCodes> component_codes(const velt::PlistValue& entry) {
  if (!entry.as<velt::PlistValue::Dict>()) return std::nullopt;
  ComponentCodes codes{member_code(entry, "type"), member_code(entry, "subtype"), member_code(entry, "manufacturer"), {}};
  const std::string type = four_char_text(codes.type);
  const std::string subtype = four_char_text(codes.subtype);
  const std::string manufacturer = four_char_text(codes.manufacturer);
  if (type.empty() || subtype.empty() || manufacturer.empty()) return std::nullopt;
  codes.uid = type + ":" + subtype + ":" + manufacturer;
  return codes;
}

}  // namespace mosk::au
