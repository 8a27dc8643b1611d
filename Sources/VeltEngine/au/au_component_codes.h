// The codes of one entry of an Audio Unit bundle's AudioComponents list and the uid they make. The
// scanner, which lists a bundle from its Info.plist, and the Audio Unit adapter, which loads it, both
// read an entry through component_codes, so every uid a scan lists is one the adapter finds.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "property_list.h"

namespace mosk::au {

// A four-character code as a property list stores it: a string gives its first four bytes (a shorter
// one filled up with blanks), the first in the most significant byte; an integer its low 32 bits; a
// real the integer it holds. Anything else gives 0.
std::uint32_t four_char_code(const velt::PlistValue& value);

// The text of a code: its bytes from the most significant on, ending at the first zero byte, each byte
// outside 32..126 shown as "?", trailing blanks removed. 0 gives "".
std::string four_char_text(std::uint32_t code);

struct ComponentCodes {
  std::uint32_t type = 0;
  std::uint32_t subtype = 0;
  std::uint32_t manufacturer = 0;
  std::string uid;  // "type:subtype:manufacturer", each code as its text
};

// The codes of an AudioComponents entry; nothing when the entry is not a dictionary or the text of its
// type, subtype or manufacturer is empty.
std::optional<ComponentCodes> component_codes(const velt::PlistValue& entry);

}  // namespace mosk::au
