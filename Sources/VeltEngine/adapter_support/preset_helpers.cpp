#include "preset_helpers.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <tuple>

namespace mosk {
namespace {

namespace fs = std::filesystem;

std::string home_folder() {
  const char* home = std::getenv("HOME");
  return home ? std::string(home) : std::string();
}

// The extension as "the text from the last dot of the file name, dot included"; unlike
// path::extension() a name made only of the extension (".aupreset") counts too.
std::string extension_of(const std::string& file_name) {
  const auto dot = file_name.rfind('.');
  return dot == std::string::npos ? std::string() : file_name.substr(dot);
}

std::string folder_relative_to(const fs::path& parent, const fs::path& base) {
  const fs::path relative = parent.lexically_relative(base);
  if (relative.empty() || relative == ".") return {};
  return relative.generic_string();
}

void collect_from(const fs::path& base, const std::string& extension, std::vector<PresetEntry>& out) {
  std::error_code ec;
  fs::recursive_directory_iterator it(base, fs::directory_options::skip_permission_denied, ec);
  if (ec) return;
  for (const fs::recursive_directory_iterator end; it != end; it.increment(ec)) {
    if (ec) return;
    const fs::path& path = it->path();
    const std::string file_name = path.filename().string();
    const std::string file_extension = extension_of(file_name);
    if (file_extension != extension) continue;
    PresetEntry entry;
    entry.id = "file:" + path.string();
    entry.name = file_name.substr(0, file_name.size() - extension.size());
    entry.folder = folder_relative_to(path.parent_path(), base);
    out.push_back(std::move(entry));
  }
}

bool names_something(const std::string& name) {
  return std::any_of(name.begin(), name.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x80 || (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') ||
           (byte >= 'a' && byte <= 'z');
  });
}

}  // namespace

std::vector<std::string> preset_roots(const std::string& extension) {
  const std::string home = home_folder();
  std::vector<std::string> roots;
  if (extension == ".vstpreset") {
    if (!home.empty()) roots.push_back(home + "/.vst3/presets");
    roots.push_back("/usr/share/vst3/presets");
    roots.push_back("/usr/local/share/vst3/presets");
  } else {
    if (!home.empty()) roots.push_back(home + "/Library/Audio/Presets");
    roots.push_back("/Library/Audio/Presets");
  }
  return roots;
}

std::vector<PresetEntry> preset_files(const std::string& vendor, const std::string& product,
                                      const std::string& extension) {
  std::vector<PresetEntry> entries;
  if (vendor.empty() || product.empty()) return entries;
  for (const auto& root : preset_roots(extension)) {
    collect_from(fs::path(root) / vendor / product, extension, entries);
  }
  sort_presets(entries);
  return entries;
}

void sort_presets(std::vector<PresetEntry>& presets) {
  // std::string compares through char_traits<char>, which orders bytes as unsigned char.
  std::sort(presets.begin(), presets.end(), [](const PresetEntry& a, const PresetEntry& b) {
    return std::tie(a.folder, a.name) < std::tie(b.folder, b.name);
  });
}

std::vector<PresetEntry> real_choices(std::vector<PresetEntry> presets) {
  std::erase_if(presets, [](const PresetEntry& p) { return !names_something(p.name); });
  if (presets.empty()) return presets;
  const std::string& first = presets.front().name;
  const bool all_same = std::all_of(presets.begin(), presets.end(), [&](const PresetEntry& p) { return p.name == first; });
  if (all_same) presets.clear();
  return presets;
}

}  // namespace mosk
