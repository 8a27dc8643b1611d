// Property lists (XML or binary), as bundles carry them in Contents/Info.plist, read into a plain value
// tree. Every reader of bundle metadata goes through here: the plug-in loaders, the scanner's Audio
// Unit listing and velt-mcp's app start.
//
// libplist is loaded on the first read, not linked: a program that never reads a property list (the
// scan worker, velt-mcp answering tool calls) does not pay for loading it at start. Any thread.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace velt {

struct PlistValue {
  using Array = std::vector<PlistValue>;
  using Dict = std::map<std::string, PlistValue, std::less<>>;
  using Data = std::vector<std::uint8_t>;
  // An integer as the list stores it: 64 bits, a negative one in two's complement.
  struct Integer {
    std::uint64_t bits = 0;
  };
  // Dates, uids and whatever lies kMaxPlistDepth levels deep or deeper stay std::monostate.
  std::variant<std::monostate, bool, Integer, double, std::string, Data, Array, Dict> value;

  template <typename T>
  const T* as() const {
    return std::get_if<T>(&value);
  }
  // The member `key` of a dictionary; nullptr when this is no dictionary or has no such member.
  const PlistValue* member(std::string_view key) const;
};

inline constexpr int kMaxPlistDepth = 32;

// The property list in `bytes`, XML or binary.
std::expected<PlistValue, std::string> parse_property_list(std::string_view bytes);
// The property list in the file at `path` (a regular file of at most 1 MiB).
std::expected<PlistValue, std::string> read_property_list(const std::filesystem::path& path);

// A bundle's Contents/Info.plist; its root must be a dictionary.
std::expected<PlistValue, std::string> read_bundle_info(const std::filesystem::path& bundle);
// The CFBundleExecutable of a bundle's Info.plist: the file name of its code in Contents/<platform>/.
// The errors are sentences for a person: "its Info.plist could not be read.", "its Info.plist names
// no CFBundleExecutable." or "the property-list library could not be loaded.".
std::expected<std::string, std::string> bundle_executable_name(const std::filesystem::path& bundle);

}  // namespace velt
