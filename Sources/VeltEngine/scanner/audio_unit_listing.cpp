#include "scanner/audio_unit_listing.h"

#include "au/au_component_codes.h"
#include "scanner/scan_record.h"

namespace velt {
namespace {

std::string text_member(const PlistValue& entry, std::string_view key) {
  const PlistValue* member = entry.member(key);
  const std::string* text = member ? member->as<std::string>() : nullptr;
  return text ? *text : std::string();
}

}  // namespace

std::vector<ScannedPlugin> audio_unit_records(const std::string& bundle_path) {
  std::vector<ScannedPlugin> records;
  const auto info = read_bundle_info(bundle_path);
  const PlistValue* components = info ? info->member("AudioComponents") : nullptr;
  const auto* entries = components ? components->as<PlistValue::Array>() : nullptr;
  if (!entries) return records;
  for (const PlistValue& entry : *entries) {
    // The uid is the adapter's own, so that add-slot finds every listed plug-in.
    const auto codes = mosk::au::component_codes(entry);
    if (!codes) continue;
    const std::string type = mosk::au::four_char_text(codes->type);
    if (type != "aufx" && type != "aumf") continue;  // effects only: no instruments, generators, ...

    // "Maker: Name" names the maker; a name without ": " has no vendor.
    std::string name = text_member(entry, "name");
    std::string vendor;
    if (const std::size_t split = name.find(": "); split != std::string::npos) {
      vendor = name.substr(0, split);
      name.erase(0, split + 2);
    }
    if (name.empty()) name = mosk::au::four_char_text(codes->subtype);
    records.push_back(ScannedPlugin{"au", bundle_path, codes->uid, one_field_text(name), one_field_text(vendor), "",
                                    false});
  }
  return records;
}

}  // namespace velt
