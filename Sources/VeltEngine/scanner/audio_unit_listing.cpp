#include "scanner/audio_unit_listing.h"

#include <cmath>
#include <cstdint>

#include "scanner/scan_record.h"

namespace velt {
namespace {

std::string four_cc_of_number(std::uint32_t code) {
  std::string text;
  for (int shift = 24; shift >= 0; shift -= 8) {
    const auto byte = static_cast<unsigned char>(code >> shift);
    if (byte == 0) break;
    text += byte >= 32 && byte <= 126 ? static_cast<char>(byte) : '?';
  }
  return text;
}

// A real number as the integer it holds, as a 32-bit code; 0 when it holds none.
std::uint32_t code_of_real(double value) {
  if (!std::isfinite(value) || std::fabs(value) >= 9.2e18) return 0;
  return static_cast<std::uint32_t>(static_cast<std::int64_t>(value));
}

std::string text_member(const PlistValue& entry, std::string_view key) {
  const PlistValue* member = entry.member(key);
  const std::string* text = member ? member->as<std::string>() : nullptr;
  return text ? *text : std::string();
}

std::string four_cc_member(const PlistValue& entry, std::string_view key) {
  const PlistValue* member = entry.member(key);
  return member ? four_cc_string(*member) : std::string();
}

}  // namespace

std::string four_cc_string(const PlistValue& value) {
  if (const auto* text = value.as<std::string>()) {
    const std::size_t end = text->find_last_not_of(' ');
    return end == std::string::npos ? std::string() : text->substr(0, end + 1);
  }
  if (const auto* integer = value.as<PlistValue::Integer>())
    return four_cc_of_number(static_cast<std::uint32_t>(integer->bits));
  if (const auto* real = value.as<double>()) return four_cc_of_number(code_of_real(*real));
  return {};
}

std::vector<ScannedPlugin> audio_unit_records(const std::string& bundle_path) {
  std::vector<ScannedPlugin> records;
  const auto info = read_bundle_info(bundle_path);
  const PlistValue* components = info ? info->member("AudioComponents") : nullptr;
  const auto* entries = components ? components->as<PlistValue::Array>() : nullptr;
  if (!entries) return records;
  for (const PlistValue& entry : *entries) {
    if (!entry.as<PlistValue::Dict>()) continue;
    const std::string type = four_cc_member(entry, "type");
    if (type != "aufx" && type != "aumf") continue;  // effects only: no instruments, generators, ...
    const std::string subtype = four_cc_member(entry, "subtype");
    const std::string manufacturer = four_cc_member(entry, "manufacturer");
    if (subtype.empty() || manufacturer.empty()) continue;

    // "Maker: Name" names the maker; a name without ": " has no vendor.
    std::string name = text_member(entry, "name");
    std::string vendor;
    if (const std::size_t split = name.find(": "); split != std::string::npos) {
      vendor = name.substr(0, split);
      name.erase(0, split + 2);
    }
    if (name.empty()) name = subtype;
    records.push_back(ScannedPlugin{"au", bundle_path, type + ":" + subtype + ":" + manufacturer, one_field_text(name),
                                    one_field_text(vendor), "", false});
  }
  return records;
}

}  // namespace velt
