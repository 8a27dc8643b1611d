// Writing property-list files for tests: the content is given as the XML body (what goes inside
// <plist>), and written as XML or converted to the binary form.
#pragma once

#include <plist/plist.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace velt::testing {

enum class PlistFormat { Xml, Binary };

inline std::string plist_xml(const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
         "<plist version=\"1.0\">\n" + body + "\n</plist>\n";
}

// Writes `body` as a property list to `file`, creating its folder; false when the XML does not parse.
inline bool write_plist(const std::filesystem::path& file, const std::string& body, PlistFormat format) {
  std::filesystem::create_directories(file.parent_path());
  std::string bytes = plist_xml(body);
  if (format == PlistFormat::Binary) {
    plist_t root = nullptr;
    plist_from_xml(bytes.data(), static_cast<uint32_t>(bytes.size()), &root);
    if (!root) return false;
    char* data = nullptr;
    uint32_t length = 0;
    plist_to_bin(root, &data, &length);
    bytes.assign(data, length);
    plist_to_bin_free(data);
    plist_free(root);
  }
  std::ofstream(file, std::ios::binary) << bytes;
  return true;
}

}  // namespace velt::testing
