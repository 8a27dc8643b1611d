// The subcommands of velt-drive. Each takes the arguments after its name and returns the exit status:
// 0 done, 1 failed (the reason is printed), 2 wrong usage.
#pragma once

#include <expected>
#include <span>
#include <utility>
#include <string>

namespace velt::drive {

int run_render(std::span<const std::string> args);
int run_params(std::span<const std::string> args);

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

// Splits "PARAM=TEXT" at its first '=' (used by --set).
std::expected<std::pair<std::string, std::string>, std::string> parse_assignment(const std::string& text);

// Prints "velt-drive <what>: <message>" on standard error and returns `status`.
int fail(const std::string& what, const std::string& message, int status = kExitFailed);

}  // namespace velt::drive
