// Preset helpers shared by the format adapters: listing preset files in the per-plug-in preset
// folders, the one display order of presets, and cleaning the list of presets a plug-in reports.
#pragma once

#include <string>
#include <vector>

#include "adapter.h"

namespace mosk {

// The preset roots searched for files with this extension, in order. ".vstpreset": $HOME/.vst3/presets
// (only when HOME is set and not empty), /usr/share/vst3/presets, /usr/local/share/vst3/presets.
// Any other extension (the Audio Unit presets): $HOME/Library/Audio/Presets (same condition on HOME),
// /Library/Audio/Presets.
std::vector<std::string> preset_roots(const std::string& extension);

// Every entry below root/vendor/product, at any depth, whose extension (from the last dot of its file
// name, dot included) equals `extension` byte for byte: id "file:" + path, name without the
// extension, folder the parent's path relative to the product folder ("" directly in it). Missing or
// unreadable folders are skipped. Empty vendor or product gives an empty list. Sorted by sort_presets.
std::vector<PresetEntry> preset_files(const std::string& vendor, const std::string& product,
                                      const std::string& extension);

// Ascending by folder, then by name, both as unsigned byte strings: the empty folder first, upper
// case before lower case. Unstable; equal entries keep no defined order.
void sort_presets(std::vector<PresetEntry>& presets);

// Drops entries whose name holds no ASCII letter or digit and no byte >= 0x80; then, when every entry
// left has the name of the first one (a single entry included), drops them all. Keeps the order.
std::vector<PresetEntry> real_choices(std::vector<PresetEntry> presets);

}  // namespace mosk
