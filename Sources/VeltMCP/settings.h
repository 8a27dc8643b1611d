// What velt-mcp learns from its surroundings at start: where the app's socket is, where the program
// itself lives, and the waiting times of the app channel.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>

namespace velt::mcp {

struct Settings {
  // The app's agent socket: "Velt/agent.sock" in the user's data folder.
  std::string socketPath;
  // This program's own file, symbolic links resolved.
  std::filesystem::path programPath;
  // Receive and send time-out of one request to the app.
  std::chrono::milliseconds requestTimeout{30'000};
  // Pause before each of the tries to reach the app after starting it.
  std::chrono::milliseconds openPollInterval{250};

  // argv0 is the program's first command-line argument.
  static Settings fromEnvironment(const char* argv0);
};

// $XDG_DATA_HOME when it is an absolute path, else $HOME/.local/share (HOME from the user database
// when unset), plus "Velt/agent.sock".
std::string resolveSocketPath();

}  // namespace velt::mcp
