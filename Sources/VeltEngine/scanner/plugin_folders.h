// Where installed plug-ins are looked for, and how bundles are collected from there.
#pragma once

#include <string>
#include <vector>

namespace velt {

// VST3: /usr/lib/vst3, /usr/local/lib/vst3, then $HOME/.vst3.
std::vector<std::string> vst3_folders();
// CLAP: /usr/lib/clap, /usr/local/lib/clap, $HOME/.clap, then each folder of CLAP_PATH (separated by ":").
std::vector<std::string> clap_folders();
// Audio Units: /Library/Audio/Plug-Ins/Components, $HOME/Library/Audio/Plug-Ins/Components, then
// /System/Library/Components.
std::vector<std::string> audio_unit_folders();
// Folders under HOME are left out when HOME is not set.

// Every plug-in whose extension is `extension` (case-sensitive, with its dot) found by walking `folder`
// recursively, bundles included, in the walk's order (entries of a folder by name, each folder's entries
// right after it). A plug-in is a file, or a bundle: a folder with Contents; a folder with the extension
// but without Contents is a plain folder, walked and not collected. Symbolic links are collected but not
// walked into; unreadable or missing folders yield nothing.
std::vector<std::string> collect_bundles_recursively(const std::string& folder, const std::string& extension);

// The plug-ins of `folder` itself with that extension, by name.
std::vector<std::string> collect_bundles(const std::string& folder, const std::string& extension);

}  // namespace velt
