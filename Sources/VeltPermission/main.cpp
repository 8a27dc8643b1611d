// velt-permission: asks the privacy database, without a prompt, whether the system's audio may be
// recorded, and prints the answer on one line: the integer the preflight call returns (exit 0), or
// "unknown" (exit 1) when the privacy framework or its function is not there, as on Linux.
#include <dlfcn.h>

#include <cstdio>
#include <memory>
#include <optional>

namespace {

constexpr const char* kFrameworkPath = "/System/Library/PrivateFrameworks/TCC.framework/TCC";
constexpr const char* kPreflightSymbol = "TCCAccessPreflight";
constexpr const char* kAudioCaptureService = "kTCCServiceAudioCapture";

struct LibraryClose {
  void operator()(void* handle) const { dlclose(handle); }
};
using LibraryHandle = std::unique_ptr<void, LibraryClose>;

using PreflightFunction = int (*)(const void* service, const void* options);

// The preflight answer for audio capture, or nothing when the framework or the function is missing.
std::optional<int> audioCapturePreflight() {
  const LibraryHandle framework(dlopen(kFrameworkPath, RTLD_NOW));
  if (!framework) return std::nullopt;
  const auto preflight = reinterpret_cast<PreflightFunction>(dlsym(framework.get(), kPreflightSymbol));
  if (!preflight) return std::nullopt;
  return preflight(kAudioCaptureService, nullptr);
}

}  // namespace

int main() {
  if (const std::optional<int> answer = audioCapturePreflight()) {
    std::printf("%d\n", *answer);
    return 0;
  }
  std::fputs("unknown\n", stdout);
  return 1;
}
