#include "plugin_catalogue.h"

#include <algorithm>
#include <array>
#include <map>
#include <tuple>

namespace velt::agent {
namespace {

// The words a person uses for each kind the scan reports.
struct KindWords {
  std::string_view kind;
  std::array<std::string_view, 9> words;  // unused entries stay empty
};
constexpr std::array<KindWords, 5> kKindWords = {{
    {"eq", {"eq", "equalizer", "equaliser", "equalization", "filter"}},
    {"dynamics", {"dynamics", "compressor", "compression", "comp", "gate", "expander", "transient", "de-esser", "deesser"}},
    {"limiter", {"limiter", "maximizer", "maximiser"}},
    {"reverb", {"reverb", "room", "hall", "verb"}},
    {"delay", {"delay", "echo"}},
}};

// How much one search word adds where it is found.
constexpr int kWholeName = 1000;
constexpr int kNameWord = 100;
constexpr int kNameWordStart = 60;
constexpr int kNameInside = 40;
constexpr int kKind = 25;
// The kind only another format's version reports.
constexpr int kOtherKind = 10;
constexpr int kMakerWord = 30;
constexpr int kMakerInside = 20;
// A four-letter piece of a longer search word inside the name ("comp" of compressor in ZamCompX2).
constexpr int kNamePiece = 15;

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lowered(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = lower(c);
  return result;
}

bool word_byte(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= 0x80 || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

// Lower-case words: runs of letters, digits, hyphens and non-ASCII bytes; a hyphen alone is no word.
std::vector<std::string> words_of(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  auto finish = [&] {
    while (!word.empty() && word.back() == '-') word.pop_back();
    while (!word.empty() && word.front() == '-') word.erase(word.begin());
    if (!word.empty()) words.push_back(std::move(word));
    word.clear();
  };
  for (const char c : text) {
    if (word_byte(c)) word.push_back(lower(c));
    else finish();
  }
  finish();
  return words;
}

// Blanks collapsed, ends trimmed, lower case: two scan names that differ only so are one plug-in.
std::string grouping_text(std::string_view text) {
  std::string result;
  for (const char c : text) {
    if (c == ' ' || c == '\t') {
      if (!result.empty() && result.back() != ' ') result.push_back(' ');
    } else {
      result.push_back(lower(c));
    }
  }
  if (!result.empty() && result.back() == ' ') result.pop_back();
  return result;
}

std::size_t preference_of(std::string_view format) {
  for (std::size_t i = 0; i < std::size(kFormatPreference); ++i)
    if (kFormatPreference[i] == format) return i;
  return std::size(kFormatPreference);
}

bool contains(std::string_view text, std::string_view piece) { return text.find(piece) != std::string_view::npos; }

bool kind_matches(const std::vector<std::string_view>& kind_words, std::string_view word) {
  for (const std::string_view kind_word : kind_words)
    if (kind_word == word || (word.size() >= 3 && kind_word.starts_with(word))) return true;
  return false;
}

// What `word` adds to a plug-in's score; 0 when the plug-in does not match it at all.
template <typename Keys>
int word_score(const Keys& keys, std::string_view word) {
  int best = 0;
  for (const std::string& name_word : keys.nameWords) {
    if (name_word == word) best = std::max(best, kNameWord);
    else if (name_word.starts_with(word)) best = std::max(best, kNameWordStart);
  }
  if (best == 0 && contains(keys.name, word)) best = kNameInside;
  int score = best;
  if (kind_matches(keys.kindWords, word)) score += kKind;
  else if (kind_matches(keys.otherKindWords, word)) score += kOtherKind;
  int maker = 0;
  for (const std::string& maker_word : keys.makerWords) {
    if (maker_word == word) maker = std::max(maker, kMakerWord);
    else if (contains(maker_word, word)) maker = std::max(maker, kMakerInside);
  }
  score += maker;
  if (best == 0 && word.size() >= 5) {
    for (std::size_t at = 0; at + 4 <= word.size(); ++at)
      if (contains(keys.name, word.substr(at, 4))) {
        // Only alongside a match of kind or maker: a piece alone finds too much.
        if (score > 0) score += kNamePiece;
        break;
      }
  }
  return score;
}

}  // namespace

const ScanEntry* InstalledPlugin::version(std::string_view format) const {
  for (const ScanEntry& entry : versions)
    if (entry.format == format) return &entry;
  return nullptr;
}

PluginCatalogue::PluginCatalogue(const std::vector<ScanEntry>& scan) {
  // One plug-in per name and maker; within it one version per format, the first the scan found.
  std::map<std::pair<std::string, std::string>, InstalledPlugin> grouped;
  for (const ScanEntry& entry : scan) {
    InstalledPlugin& plugin = grouped[{grouping_text(entry.name), grouping_text(entry.vendor)}];
    if (plugin.versions.empty()) {
      plugin.name = entry.name;
      plugin.maker = entry.vendor;
    }
    if (!plugin.version(entry.format)) plugin.versions.push_back(entry);
  }
  plugins_.reserve(grouped.size());
  for (auto& [key, plugin] : grouped) {
    std::stable_sort(plugin.versions.begin(), plugin.versions.end(),
                     [](const ScanEntry& a, const ScanEntry& b) { return preference_of(a.format) < preference_of(b.format); });
    for (const ScanEntry& version : plugin.versions)
      if (plugin.kind.empty()) plugin.kind = version.category;
    plugins_.push_back(std::move(plugin));
  }
  keys_.reserve(plugins_.size());
  for (const InstalledPlugin& plugin : plugins_) {
    Keys keys{lowered(plugin.name), words_of(plugin.name), words_of(plugin.maker), {}};
    for (const KindWords& kind : kKindWords) {
      const bool any_version = std::any_of(plugin.versions.begin(), plugin.versions.end(),
                                           [&](const ScanEntry& version) { return version.category == kind.kind; });
      if (!any_version) continue;
      auto& words = kind.kind == plugin.kind ? keys.kindWords : keys.otherKindWords;
      for (const std::string_view word : kind.words)
        if (!word.empty()) words.push_back(word);
    }
    keys_.push_back(std::move(keys));
  }
}

std::vector<const InstalledPlugin*> PluginCatalogue::search(std::string_view search, std::size_t limit,
                                                            std::size_t* matched) const {
  const std::vector<std::string> words = words_of(search);
  const std::string whole = grouping_text(search);
  std::vector<std::pair<int, std::size_t>> found;  // score, index; plugins_ is in name order already
  for (std::size_t i = 0; i < plugins_.size(); ++i) {
    int score = 0;
    bool all = true;
    for (const std::string& word : words) {
      const int add = word_score(keys_[i], word);
      if (add == 0) {
        all = false;
        break;
      }
      score += add;
    }
    if (!all) continue;
    if (!whole.empty() && grouping_text(plugins_[i].name) == whole) score += kWholeName;
    found.emplace_back(score, i);
  }
  if (matched) *matched = found.size();
  const std::size_t kept = std::min(limit, found.size());
  std::partial_sort(found.begin(), found.begin() + static_cast<std::ptrdiff_t>(kept), found.end(),
                    [](const auto& a, const auto& b) { return std::tie(b.first, a.second) < std::tie(a.first, b.second); });
  std::vector<const InstalledPlugin*> result;
  result.reserve(kept);
  for (std::size_t i = 0; i < kept; ++i) result.push_back(&plugins_[found[i].second]);
  return result;
}

const InstalledPlugin* PluginCatalogue::named(std::string_view name) const {
  const std::string wanted = grouping_text(name);
  for (const InstalledPlugin& plugin : plugins_)
    if (grouping_text(plugin.name) == wanted) return &plugin;
  return nullptr;
}

Json installed_plugin_json(const InstalledPlugin& plugin) {
  Json formats = Json::array();
  for (const ScanEntry& entry : plugin.versions) formats.push_back(format_display_name(entry.format));
  Json json = {{"name", plugin.name}, {"maker", plugin.maker}, {"formats", std::move(formats)},
               {"inserts", format_display_name(plugin.versions.front().format)}};
  if (!plugin.kind.empty()) json["kind"] = plugin.kind;
  return json;
}

Json PluginCatalogue::findPlugins(std::string_view search) const {
  std::size_t matched = 0;
  const std::vector<const InstalledPlugin*> found = this->search(search, kFindPluginsLimit, &matched);
  Json plugins = Json::array();
  for (const InstalledPlugin* plugin : found) plugins.push_back(installed_plugin_json(*plugin));
  Json result = {{"plugins", std::move(plugins)}};
  if (matched > found.size()) result["more"] = matched - found.size();
  return result;
}

}  // namespace velt::agent
