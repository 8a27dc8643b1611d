// Reading a small file whole, with limits: a file that names a device, a pipe or a folder, or that is
// larger than the caller expects, is refused instead of blocking or filling memory.
#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>

namespace velt {

inline constexpr std::size_t kDefaultFileCap = std::size_t{1} << 20;  // 1 MiB
inline constexpr std::size_t kStateFileCap = std::size_t{64} << 20;   // presets and saved states: 64 MiB

// The bytes of the regular file at `path` when it holds at most `cap` bytes. The file is opened
// non-blocking, so a FIFO in its place never stalls the caller. Errors say what was wrong.
std::expected<std::string, std::string> read_bounded_file(const std::filesystem::path& path,
                                                           std::size_t cap = kDefaultFileCap);

}  // namespace velt
