// Audio Unit bundles are listed from their Info.plist alone, without loading them: the effects of
// its "AudioComponents" array.
#pragma once

#include <string>
#include <vector>

#include "property_list.h"
#include "scanner/scanned_plugin.h"

namespace velt {

// A four-character code as a property list stores it: a string gives its text without trailing
// blanks; a number gives the four bytes of its unsigned 32-bit value, most significant first, each
// byte outside 32..126 other than 0 shown as "?", the text ending at the first zero byte. Anything
// else gives the empty string.
std::string four_cc_string(const PlistValue& value);

// The records of one .component bundle: one per effect ("aufx" or "aumf") of its AudioComponents
// with a subtype and a manufacturer. Nothing when the Info.plist cannot be read or holds no such array.
std::vector<ScannedPlugin> audio_unit_records(const std::string& bundle_path);

}  // namespace velt
