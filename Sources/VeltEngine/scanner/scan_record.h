// The scan worker's output: one line per plug-in, six fields separated by tabs (format, uid, name,
// vendor, category, and "presets" when the plug-in discovers presets), ended by a line feed. The
// worker writes it, the engine reads it back.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "adapter.h"
#include "scanner/scanned_plugin.h"

namespace velt {

// `text` with every tab, line feed and carriage return replaced by a blank.
std::string one_field_text(std::string_view text);

// The line for one plug-in of a bundle; uid, name and vendor made one field each.
std::string scan_record_line(std::string_view format, const mosk::BundlePluginRef& plugin, bool discovers_presets);

// The records of a worker's output for the bundle at `bundle_path`: every complete line with exactly
// six fields. Text after the last line feed, empty lines and lines of another field count are ignored.
std::vector<ScannedPlugin> parse_scan_output(std::string_view output, const std::string& bundle_path);

}  // namespace velt
