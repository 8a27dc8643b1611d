// Text of the header strip. Module-private.
#pragma once

#include <pango/pangocairo.h>

#include <string>

namespace mosk::gui {

struct TextSize {
  double width = 0;
  double height = 0;
};

// A layout of `text` in the header font at 13 px and the given weight (400 or 500), truncated at the
// tail once a width is set on it. The caller unrefs it.
PangoLayout* header_label(cairo_t* cr, const std::string& text, int weight);
TextSize text_size(PangoLayout* layout);

}  // namespace mosk::gui
