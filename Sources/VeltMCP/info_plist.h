// Reading the app bundle's Info.plist.
#pragma once

#include <expected>
#include <filesystem>
#include <string>

namespace velt::mcp {

// CFBundleExecutable of <bundle>/Contents/Info.plist (XML or binary), or a description of why it
// could not be found. The property-list library is loaded here, on first use, rather than at every
// start of the program: linked in, it would cost each start several milliseconds.
std::expected<std::string, std::string> bundleExecutableName(const std::filesystem::path& bundle);

}  // namespace velt::mcp
