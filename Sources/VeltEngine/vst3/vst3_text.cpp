#include "vst3/vst3_text.h"

#include <cstdint>

#include "text.h"

namespace mosk::vst3host {

namespace {

bool is_high(std::uint32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low(std::uint32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

std::string utf16_to_utf8(const Steinberg::Vst::TChar* units, std::size_t max) {
  if (units == nullptr) return {};
  std::size_t length = 0;
  while (length < max && units[length] != 0) ++length;
  std::string out;
  out.reserve(length);
  for (std::size_t i = 0; i < length; ++i) {
    const std::uint32_t unit = static_cast<std::uint16_t>(units[i]);
    if (is_high(unit) && i + 1 < length && is_low(static_cast<std::uint16_t>(units[i + 1]))) {
      const std::uint32_t low = static_cast<std::uint16_t>(units[i + 1]);
      append_utf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
      ++i;
    } else if (is_high(unit) || is_low(unit)) {
      append_utf8(out, 0xFFFD);
    } else {
      append_utf8(out, unit);
    }
  }
  return sanitize_utf8(out);
}

std::optional<std::u16string> utf8_to_string128(const std::string& text) {
  std::u16string out;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t size = text.size();
  for (std::size_t i = 0; i < size;) {
    const unsigned char lead = bytes[i];
    std::uint32_t cp = 0;
    std::size_t length = 0;
    std::uint32_t smallest = 0;
    if (lead < 0x80) {
      cp = lead;
      length = 1;
    } else if ((lead & 0xE0) == 0xC0) {
      cp = lead & 0x1F;
      length = 2;
      smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      cp = lead & 0x0F;
      length = 3;
      smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      cp = lead & 0x07;
      length = 4;
      smallest = 0x10000;
    } else {
      return std::nullopt;
    }
    if (length > size - i) return std::nullopt;
    for (std::size_t k = 1; k < length; ++k) {
      if ((bytes[i + k] & 0xC0) != 0x80) return std::nullopt;
      cp = (cp << 6) | (bytes[i + k] & 0x3F);
    }
    if (length > 1 && cp < smallest) return std::nullopt;
    if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return std::nullopt;
    if (cp > 0xFFFF) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
    if (out.size() > 127) return std::nullopt;
    i += length;
  }
  return out;
}

}  // namespace mosk::vst3host
