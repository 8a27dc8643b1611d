// The subcommands of velt-drive. Each takes the arguments after its name and returns the exit status:
// 0 done, 1 failed (the reason is printed), 2 wrong usage.
#pragma once

#include <expected>
#include <optional>
#include <span>
#include <utility>
#include <string>

namespace velt::drive {

int run_render(std::span<const std::string> args);
int run_params(std::span<const std::string> args);
int run_state(std::span<const std::string> args);
int run_presets(std::span<const std::string> args);
int run_scan(std::span<const std::string> args);
int run_edit(std::span<const std::string> args);
int run_check(std::span<const std::string> args);

// A preset id, folder or name as one printable word: its JSON string form without the quotes.
std::string escaped_text(const std::string& text);
// A preset id as presets list writes it (JSON string escapes, no quotes) back to the id itself.
std::optional<std::string> unescaped_preset_id(const std::string& text);

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

// Prints "velt-drive <what>: <message>" on standard error and returns `status`; once SIGINT or SIGTERM
// was caught, a failure (status 1) is reported as the interruption and returns 128 + the signal.
int fail(const std::string& what, const std::string& message, int status = kExitFailed);

}  // namespace velt::drive
