// Any bytes as a property list (XML or binary), as bundles carry them in Contents/Info.plist.
#include <cstdint>
#include <string_view>

#include "property_list.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  velt::parse_property_list(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
