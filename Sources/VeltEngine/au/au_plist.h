// libplist values as the Audio Unit stand-in hands them over in place of CoreFoundation objects.
#pragma once

#include <plist/plist.h>

#include <memory>
#include <string>

#include "text.h"

namespace mosk::au {

// The UTF-8 text of a string node, repaired; empty for null or any other node.
inline std::string plist_text(plist_t node) {
  if (node == nullptr || plist_get_node_type(node) != PLIST_STRING) return {};
  uint64_t length = 0;
  const char* text = plist_get_string_ptr(node, &length);
  return text ? sanitize_utf8(std::string_view(text, length)) : std::string();
}

// Frees a libplist value the unit handed over, or one made to hand to the unit.
struct PlistFree {
  void operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }
};
using OwnedPlist = std::unique_ptr<void, PlistFree>;

}  // namespace mosk::au
