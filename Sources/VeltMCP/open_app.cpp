#include "open_app.h"

#include "app_bundle.h"

#include <thread>

namespace velt::mcp {
namespace {

// 60 tries 250 ms apart: about fifteen seconds for the app to come up.
constexpr int kOpenTries = 60;

std::unexpected<Failure> fail(std::string message) { return std::unexpected(Failure{std::move(message), false}); }

}  // namespace

Reply openVelt(const AppChannel& channel, const std::filesystem::path& programPath,
               std::chrono::milliseconds pollInterval) {
  const Reply first = channel.ask("status", Json::object());
  if (first) return channel.ask("status", Json::object());

  const auto bundle = enclosingAppBundle(programPath);
  if (!bundle) return fail("This helper is not inside Velt.app, so it cannot open Velt.");

  // An app that answered, if only with an error, is running: starting its executable again would
  // run a second copy of it, so then it is only asked again below.
  if (!first.error().appAnswered) {
    if (const auto launched = launchApp(*bundle); !launched)
      return fail("Velt could not be opened: " + launched.error());
  }

  for (int attempt = 0; attempt < kOpenTries; ++attempt) {
    std::this_thread::sleep_for(pollInterval);
    if (channel.ask("status", Json::object())) return channel.ask("status", Json::object());
  }
  return fail("Velt did not answer within fifteen seconds of opening.");
}

}  // namespace velt::mcp
