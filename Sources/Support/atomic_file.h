// Writing a whole file so that a reader sees the old contents or the new, never a part: the bytes go
// to a temporary file in the same folder, are flushed to the disk, and the temporary is renamed over
// the file.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace velt {

// Replaces `file` with `bytes`. The error is the system's reason (no full stop), for the caller's
// sentence; the file is then unchanged and no temporary is left.
std::expected<void, std::string> write_file_atomically(const std::filesystem::path& file, std::string_view bytes);

}  // namespace velt
