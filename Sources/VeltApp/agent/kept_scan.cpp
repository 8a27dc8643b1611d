#include "kept_scan.h"

#include "atomic_file.h"
#include "bounded_file.h"
#include "scanner/plugin_folders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <system_error>

namespace velt::agent {
namespace {

namespace fs = std::filesystem;

constexpr int kFormatVersion = 1;
// A kept scan of thousands of plug-ins stays well under this.
constexpr std::size_t kKeptScanCap = std::size_t{32} << 20;
// Bundles sit at most a few levels down (Vendor/X.vst3/Contents/x86_64-linux/X.so); deeper files are
// a bundle's resources, which do not change what the scan finds.
constexpr int kFingerprintDepth = 5;

struct Fnv {
  std::uint64_t value = 1469598103934665603ull;
  void add(std::string_view bytes) {
    for (const char c : bytes) {
      value ^= static_cast<unsigned char>(c);
      value *= 1099511628211ull;
    }
    value ^= 0xff;
    value *= 1099511628211ull;
  }
};

void add_folder(Fnv& hash, const fs::path& folder, int depth) {
  std::error_code error;
  fs::directory_iterator listing(folder, fs::directory_options::skip_permission_denied, error);
  std::vector<fs::path> entries;
  for (const fs::directory_iterator end; !error && listing != end; listing.increment(error)) entries.push_back(listing->path());
  std::sort(entries.begin(), entries.end());
  for (const fs::path& entry : entries) {
    struct stat info {};
    if (::lstat(entry.c_str(), &info) != 0) continue;
    char line[160];
    std::snprintf(line, sizeof line, "%o %" PRIu64 " %" PRId64 ".%09ld %" PRIu64, static_cast<unsigned>(info.st_mode),
                  static_cast<std::uint64_t>(info.st_size), static_cast<std::int64_t>(info.st_mtim.tv_sec), info.st_mtim.tv_nsec,
                  static_cast<std::uint64_t>(info.st_ino));
    hash.add(entry.native());
    hash.add(line);
    if (S_ISLNK(info.st_mode)) {
      // A link to a bundle elsewhere: its target's own change time counts too.
      struct stat target {};
      if (::stat(entry.c_str(), &target) == 0) {
        std::snprintf(line, sizeof line, "-> %" PRId64 ".%09ld", static_cast<std::int64_t>(target.st_mtim.tv_sec), target.st_mtim.tv_nsec);
        hash.add(line);
      }
    } else if (S_ISDIR(info.st_mode) && depth > 1) {
      add_folder(hash, entry, depth - 1);
    }
  }
}

}  // namespace

std::vector<fs::path> plugin_folders() {
  std::vector<fs::path> folders;
  for (const auto& list : {velt::vst3_folders(), velt::clap_folders(), velt::audio_unit_folders()})
    for (const std::string& folder : list) folders.emplace_back(folder);
  return folders;
}

std::string plugin_folders_fingerprint(const std::vector<fs::path>& folders) {
  Fnv hash;
  for (const fs::path& folder : folders) {
    hash.add(folder.native());
    add_folder(hash, folder, kFingerprintDepth);
  }
  char text[17];
  std::snprintf(text, sizeof text, "%016" PRIx64, hash.value);
  return text;
}

std::expected<std::optional<KeptScan>, std::string> load_kept_scan(const fs::path& file) {
  std::error_code error;
  if (!fs::exists(fs::symlink_status(file, error))) return std::optional<KeptScan>();
  auto bytes = read_bounded_file(file, kKeptScanCap);
  std::string problem;
  if (!bytes) problem = bytes.error();
  else {
    const Json kept = Json::parse(*bytes, nullptr, false);
    if (!kept.is_object() || kept.value("version", 0) != kFormatVersion || !kept.contains("fingerprint") ||
        !kept["fingerprint"].is_string() || !kept.contains("plugins") || !kept["plugins"].is_array())
      problem = "it is not a plug-in list this Velt wrote";
    else
      return std::optional<KeptScan>(KeptScan{kept["fingerprint"].get<std::string>(), scan_entries_from_json(kept["plugins"])});
  }
  const fs::path aside = fs::path(file.native() + ".unreadable");
  fs::rename(file, aside, error);
  if (error) return std::unexpected("The kept plug-in list " + file.string() + " cannot be read (" + problem + ") nor moved aside: " + error.message() + ".");
  return std::unexpected("The kept plug-in list " + file.string() + " could not be read (" + problem + "); it was moved to " +
                         aside.string() + " and the plug-ins will be scanned again.");
}

std::expected<void, std::string> save_kept_scan(const fs::path& file, const KeptScan& scan) {
  const Json kept = {{"version", kFormatVersion}, {"fingerprint", scan.fingerprint}, {"plugins", scan_entries_to_json(scan.plugins)}};
  const std::string text = kept.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
  if (auto written = write_file_atomically(file, text); !written)
    return std::unexpected("Velt cannot write its plug-in list " + file.string() + ": " + written.error() + ".");
  return {};
}

}  // namespace velt::agent
