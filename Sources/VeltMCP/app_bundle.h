// Finding the Velt app around this program and starting it.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>

namespace velt::mcp {

// The app bundle three folders above the program (Velt.app/Contents/Helpers/velt-mcp), or nothing
// when that folder does not carry the "app" extension.
std::optional<std::filesystem::path> enclosingAppBundle(const std::filesystem::path& programPath);

// Starts the bundle's main executable, Contents/MacOS/ + the CFBundleExecutable of Contents/Info.plist,
// as a detached process: in its own session, in "/", with its standard streams on /dev/null, and not a
// child of this program. Returns once it runs, or a description of why it could not be started.
std::expected<void, std::string> launchApp(const std::filesystem::path& bundle);

}  // namespace velt::mcp
