#include "error.h"

#include <utility>

namespace mosk {

Error::Error(Error&& other) noexcept
    : code(other.code),
      code_name(std::exchange(other.code_name, {})),
      message(std::exchange(other.message, {})),
      hint(std::exchange(other.hint, {})),
      retryable(other.retryable),
      scope(other.scope) {}

Error& Error::operator=(Error&& other) noexcept {
  if (this != &other) {
    code = other.code;
    code_name = std::exchange(other.code_name, {});
    message = std::exchange(other.message, {});
    hint = std::exchange(other.hint, {});
    retryable = other.retryable;
    scope = other.scope;
  }
  return *this;
}

const char* exit_code_string(ExitCode code) {
  switch (code) {
    case ExitCode::OK: return "OK";
    case ExitCode::USAGE_ERROR: return "USAGE_ERROR";
    case ExitCode::PLUGIN_NOT_FOUND: return "PLUGIN_NOT_FOUND";
    case ExitCode::UNSUPPORTED_FORMAT: return "UNSUPPORTED_FORMAT";
    case ExitCode::PLUGIN_LOAD_FAILED: return "PLUGIN_LOAD_FAILED";
    case ExitCode::CAPABILITY_UNSUPPORTED: return "CAPABILITY_UNSUPPORTED";
    case ExitCode::PARAMETER_NOT_FOUND: return "PARAMETER_NOT_FOUND";
    case ExitCode::RENDER_FAILED: return "RENDER_FAILED";
    case ExitCode::SCREENSHOT_FAILED: return "SCREENSHOT_FAILED";
    case ExitCode::FILE_IO_ERROR: return "FILE_IO_ERROR";
    case ExitCode::SAMPLE_RATE_MISMATCH: return "SAMPLE_RATE_MISMATCH";
    case ExitCode::PLUGIN_STATE_FAILED: return "PLUGIN_STATE_FAILED";
    case ExitCode::WORKER_CRASHED: return "WORKER_CRASHED";
    case ExitCode::WORKER_TIMEOUT: return "WORKER_TIMEOUT";
    case ExitCode::NON_FINITE_OUTPUT: return "NON_FINITE_OUTPUT";
    case ExitCode::INTERRUPTED: return "INTERRUPTED";
    default: return "INTERNAL_ERROR";
  }
}

Error make_error(ExitCode code, std::string message, std::string hint, std::optional<ErrorScope> scope) {
  Error e;
  e.code = code;
  e.code_name = exit_code_string(code);
  e.message = std::move(message);
  e.hint = std::move(hint);
  e.retryable = code == ExitCode::WORKER_TIMEOUT;
  e.scope = scope;
  return e;
}

Error uid_not_found_error(const std::string& uid) {
  return make_error(ExitCode::PLUGIN_LOAD_FAILED, "No plugin with uid '" + uid + "' in this bundle.",
                    "Run `mosk info <bundle>` to list the contained uids.");
}

}  // namespace mosk
