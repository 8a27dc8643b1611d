#include "scanner/scan_record.h"

namespace velt {
namespace {

std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

}  // namespace

std::string one_field_text(std::string_view text) {
  std::string cleaned(text);
  for (char& c : cleaned)
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  return cleaned;
}

std::string scan_record_line(std::string_view format, const mosk::BundlePluginRef& plugin, bool discovers_presets) {
  std::string line(format);
  line += '\t' + one_field_text(plugin.uid) + '\t' + one_field_text(plugin.name) + '\t' +
          one_field_text(plugin.vendor) + '\t' + plugin.category + '\t';
  if (discovers_presets) line += "presets";
  line += '\n';
  return line;
}

std::vector<ScannedPlugin> parse_scan_output(std::string_view output, const std::string& bundle_path) {
  std::vector<ScannedPlugin> records;
  const std::size_t last_line_feed = output.rfind('\n');
  if (last_line_feed == std::string_view::npos) return records;
  for (const std::string_view line : split(output.substr(0, last_line_feed), '\n')) {
    const std::vector<std::string_view> fields = split(line, '\t');
    if (line.empty() || fields.size() != 6) continue;
    records.push_back(ScannedPlugin{std::string(fields[0]), bundle_path, std::string(fields[1]), std::string(fields[2]),
                                    std::string(fields[3]), std::string(fields[4]), fields[5] == "presets"});
  }
  return records;
}

}  // namespace velt
