// Audio Unit bundles are listed from their Info.plist alone, without loading them: the effects of
// its "AudioComponents" array.
#pragma once

#include <string>
#include <vector>

#include "property_list.h"
#include "scanner/scanned_plugin.h"

namespace velt {

// The records of one .component bundle: one per effect ("aufx" or "aumf") of its AudioComponents
// with a subtype and a manufacturer, its uid as the Audio Unit adapter makes it
// (au/au_component_codes.h). Nothing when the Info.plist cannot be read or holds no such array.
std::vector<ScannedPlugin> audio_unit_records(const std::string& bundle_path);

}  // namespace velt
