// The header's text: the Inter variable font from the app bundle, registered with fontconfig as an
// application font, drawn with Pango at 13 px with the weight axis, the ss03 feature and a light
// tracking.
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <filesystem>
#include <system_error>

#include "gui/module/header_text.h"
#include "gui/module/window_parts.h"

namespace mosk::gui {

namespace {

bool header_font_loaded = false;

}  // namespace

bool load_header_font() {
  static bool tried = false;
  if (tried) return header_font_loaded;
  tried = true;
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return false;
  const auto font = exe.parent_path().parent_path() / "Resources" / "InterVariable.ttf";
  if (!std::filesystem::exists(font, ec)) return false;
  FcConfig* config = FcConfigGetCurrent();
  if (!FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(font.c_str()))) return false;
  // Pango keeps its own view of the fontconfig set; tell it the set grew.
  PangoFontMap* map = pango_cairo_font_map_get_default();
  if (PANGO_IS_FC_FONT_MAP(map)) pango_fc_font_map_config_changed(PANGO_FC_FONT_MAP(map));
  header_font_loaded = true;
  return true;
}

const char* header_font_family() { return header_font_loaded ? "Inter" : "Sans"; }

PangoLayout* header_label(cairo_t* cr, const std::string& text, int weight) {
  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoFontDescription* font = pango_font_description_new();
  pango_font_description_set_family(font, header_font_family());
  pango_font_description_set_absolute_size(font, 13 * PANGO_SCALE);
  pango_font_description_set_weight(font, weight >= 500 ? PANGO_WEIGHT_MEDIUM : PANGO_WEIGHT_NORMAL);
  if (header_font_loaded) pango_font_description_set_variations(font, weight >= 500 ? "wght=500" : "wght=400");
  pango_layout_set_font_description(layout, font);
  pango_font_description_free(font);

  PangoAttrList* attributes = pango_attr_list_new();
  pango_attr_list_insert(attributes, pango_attr_font_features_new("ss03 1"));
  pango_attr_list_insert(attributes,
                         pango_attr_letter_spacing_new(static_cast<int>((weight >= 500 ? 0.11 : 0.1) * PANGO_SCALE)));
  pango_layout_set_attributes(layout, attributes);
  pango_attr_list_unref(attributes);
  pango_layout_set_single_paragraph_mode(layout, TRUE);
  pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
  pango_layout_set_text(layout, text.c_str(), -1);
  return layout;
}

TextSize text_size(PangoLayout* layout) {
  int width = 0, height = 0;
  pango_layout_get_pixel_size(layout, &width, &height);
  return {static_cast<double>(width), static_cast<double>(height)};
}

}  // namespace mosk::gui
