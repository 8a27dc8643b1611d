// The engine's plug-in scan kept in a file between runs, with a fingerprint of the plug-in folders it
// was made from: while the folders are unchanged the kept scan stands in for a new one, which takes
// seconds; a plug-in installed, removed or replaced changes the fingerprint. Where the file lives is
// the caller's choice.
#pragma once

#include "scan_entry.h"

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace velt::agent {

struct KeptScan {
  std::string fingerprint;
  std::vector<ScanEntry> plugins;

  bool operator==(const KeptScan&) const = default;
};

// The folders the engine's scan looks in, in its order (VST3, CLAP, then Audio Units).
std::vector<std::filesystem::path> plugin_folders();

// A text that changes when anything in `folders` is added, removed, renamed or rewritten: each
// entry's path, kind, size, modification time and inode, down to bundle files. Missing folders count
// as empty. Symbolic links are noted, not followed.
std::string plugin_folders_fingerprint(const std::vector<std::filesystem::path>& folders);

// The scan kept at `file`: nothing when there is none. A file that cannot be read as a kept scan is
// moved aside (its name + ".unreadable") so that it is neither used nor lost, and the message says so.
std::expected<std::optional<KeptScan>, std::string> load_kept_scan(const std::filesystem::path& file);

// Writes `scan` to `file` through a temporary file in the same folder renamed over it, so a reader
// sees the old scan or the new one, never a part.
std::expected<void, std::string> save_kept_scan(const std::filesystem::path& file, const KeptScan& scan);

}  // namespace velt::agent
