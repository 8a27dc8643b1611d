#include "scanner/plugin_folders.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace velt {
namespace {

namespace fs = std::filesystem;

// $HOME + `below`, when HOME is set (and not empty).
void add_home_folder(std::vector<std::string>& folders, const char* below) {
  const char* home = std::getenv("HOME");
  if (home && *home) folders.push_back(std::string(home) + below);
}

// A plug-in file, or a bundle: a folder with the extension and Contents. A folder with the extension but
// without Contents is a plain folder (Debian ships a CLAP plug-in as the folder ProM.clap holding the
// module ProM.clap), walked like any other.
bool is_plugin(const fs::directory_entry& entry, const std::string& extension) {
  if (entry.path().extension() != extension) return false;
  std::error_code error;
  return !entry.is_directory(error) || fs::is_directory(entry.path() / "Contents", error);
}

// The entries of `folder` sorted by name; nothing when it cannot be listed.
std::vector<fs::directory_entry> sorted_entries(const fs::path& folder) {
  std::vector<fs::directory_entry> entries;
  std::error_code error;
  fs::directory_iterator listing(folder, fs::directory_options::skip_permission_denied, error);
  for (const fs::directory_iterator end; !error && listing != end; listing.increment(error)) entries.push_back(*listing);
  std::ranges::sort(entries, {}, [](const fs::directory_entry& entry) { return entry.path().filename().string(); });
  return entries;
}

void walk(const fs::path& folder, const std::string& extension, std::vector<std::string>& found) {
  for (const fs::directory_entry& entry : sorted_entries(folder)) {
    if (is_plugin(entry, extension)) found.push_back(entry.path().string());
    std::error_code error;
    if (entry.is_directory(error) && !entry.is_symlink(error)) walk(entry.path(), extension, found);
  }
}

}  // namespace

std::vector<std::string> vst3_folders() {
  std::vector<std::string> folders = {"/usr/lib/vst3", "/usr/local/lib/vst3"};
  add_home_folder(folders, "/.vst3");
  return folders;
}

std::vector<std::string> clap_folders() {
  std::vector<std::string> folders = {"/usr/lib/clap", "/usr/local/lib/clap"};
  add_home_folder(folders, "/.clap");
  if (const char* clap_path = std::getenv("CLAP_PATH")) {
    std::string_view rest = clap_path;
    while (!rest.empty()) {
      const std::size_t colon = rest.find(':');
      const std::string_view folder = rest.substr(0, colon);
      if (!folder.empty()) folders.emplace_back(folder);
      rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    }
  }
  return folders;
}

std::vector<std::string> audio_unit_folders() {
  std::vector<std::string> folders = {"/Library/Audio/Plug-Ins/Components"};
  add_home_folder(folders, "/Library/Audio/Plug-Ins/Components");
  folders.push_back("/System/Library/Components");
  return folders;
}

std::vector<std::string> collect_bundles_recursively(const std::string& folder, const std::string& extension) {
  std::vector<std::string> found;
  walk(folder, extension, found);
  return found;
}

std::vector<std::string> collect_bundles(const std::string& folder, const std::string& extension) {
  std::vector<std::string> found;
  for (const fs::directory_entry& entry : sorted_entries(folder))
    if (is_plugin(entry, extension)) found.push_back(entry.path().string());
  return found;
}

}  // namespace velt
