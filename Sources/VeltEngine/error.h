// Failures of the adapter layer travel as values: an Error with a code, its name, a message for the
// user and a hint on what to try next.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace mosk {

enum class ExitCode : std::uint8_t {
  OK = 0,
  INTERNAL_ERROR = 1,
  USAGE_ERROR = 2,
  PLUGIN_NOT_FOUND = 10,
  UNSUPPORTED_FORMAT = 11,
  PLUGIN_LOAD_FAILED = 12,
  CAPABILITY_UNSUPPORTED = 13,
  PARAMETER_NOT_FOUND = 14,
  RENDER_FAILED = 15,
  SCREENSHOT_FAILED = 16,
  FILE_IO_ERROR = 17,
  SAMPLE_RATE_MISMATCH = 18,
  PLUGIN_STATE_FAILED = 19,
  WORKER_CRASHED = 20,
  WORKER_TIMEOUT = 21,
  NON_FINITE_OUTPUT = 30,
  INTERRUPTED = 130,
};

// Used with CAPABILITY_UNSUPPORTED when a plug-in lacks a capability.
enum class ErrorScope : std::uint8_t { NONE = 0, CAPABILITY = 1 };

struct Error {
  ExitCode code = ExitCode::INTERNAL_ERROR;
  std::string code_name = "INTERNAL_ERROR";
  std::string message;
  std::string hint;
  bool retryable = false;
  std::optional<ErrorScope> scope;

  Error() = default;
  Error(const Error&) = default;
  Error& operator=(const Error&) = default;
  // Moving leaves the source's strings empty.
  Error(Error&& other) noexcept;
  Error& operator=(Error&& other) noexcept;
};

const char* exit_code_string(ExitCode code);

Error make_error(ExitCode code, std::string message, std::string hint = {},
                 std::optional<ErrorScope> scope = std::nullopt);

// What every adapter's load says when a non-empty uid names no plug-in of the bundle.
Error uid_not_found_error(const std::string& uid);

}  // namespace mosk
