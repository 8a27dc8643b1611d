// VeltEditorHeader on GTK: the strip across the top of an editor window, drawn with cairo and Pango.
// Its five buttons (previous, preset, next, power, more) are drawn and hit-tested by the strip itself;
// the menus are GTK pop-up menus and the name prompt a small dialog.
#include <gio/gdesktopappinfo.h>
#include <gtk/gtk.h>

#include <array>
#include <cmath>
#include <map>

#include "gui/header_model.h"
#include "gui/module/header_text.h"
#include "gui/module/window_parts.h"

namespace mosk::gui {

namespace {

using header::Json;

enum Button { kPrevious, kPreset, kNext, kPower, kMore, kButtonCount, kNone = -1 };

struct Rect {
  double x = 0, y = 0, w = 0, h = 0;
  bool contains(double px, double py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};

// The system accent colour of the output symbol.
constexpr double kAccent[3] = {0.21, 0.52, 0.89};

}  // namespace

class EditorHeader {
 public:
  GtkWidget* area = nullptr;
  Json content;  // null until the engine hands content
  HeaderAction action;
  int hovering = kNone;
  int pressed = kNone;
  GtkWidget* menu = nullptr;  // the open pop-up menu, if any
};

namespace {

// ---- drawing helpers ----------------------------------------------------------------------------

void fill_capsule(cairo_t* cr, const Rect& r, double alpha) {
  const double radius = r.h / 2;
  cairo_new_sub_path(cr);
  cairo_arc(cr, r.x + r.w - radius, r.y + radius, radius, -M_PI / 2, M_PI / 2);
  cairo_arc(cr, r.x + radius, r.y + radius, radius, M_PI / 2, 3 * M_PI / 2);
  cairo_close_path(cr);
  cairo_set_source_rgba(cr, 1, 1, 1, alpha);
  cairo_fill(cr);
}

enum class Icon { kRightChevron, kLeftChevron, kPower, kEllipsis };

// An icon drawn as strokes in a 24 x 24 box with y growing upwards, scaled to `size` at (x, top).
void stroke_icon(cairo_t* cr, Icon icon, double x, double top, double size, double r, double g, double b,
                 double a) {
  cairo_save(cr);
  cairo_translate(cr, x, top + size);
  cairo_scale(cr, size / 24, -size / 24);
  cairo_new_path(cr);
  switch (icon) {
    case Icon::kRightChevron:
      cairo_move_to(cr, 9, 6), cairo_line_to(cr, 15, 12), cairo_line_to(cr, 9, 18);
      break;
    case Icon::kLeftChevron:
      cairo_move_to(cr, 15, 6), cairo_line_to(cr, 9, 12), cairo_line_to(cr, 15, 18);
      break;
    case Icon::kPower:
      cairo_move_to(cr, 12, 22), cairo_line_to(cr, 12, 12);
      cairo_new_sub_path(cr);
      cairo_arc_negative(cr, 12.015, 11.04, 9, 44.9 * M_PI / 180, 135.3 * M_PI / 180);
      break;
    case Icon::kEllipsis:
      for (double cx : {5.0, 12.0, 19.0}) {
        cairo_new_sub_path(cr);
        cairo_arc(cr, cx, 12, 1, 0, 2 * M_PI);
      }
      break;
  }
  cairo_restore(cr);
  cairo_set_line_width(cr, 2 * size / 24);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_set_source_rgba(cr, r, g, b, a);
  cairo_stroke(cr);
}

// A themed icon tinted with one colour, scaled to fit the box and centred in it. Unknown names draw
// nothing.
void draw_symbol(cairo_t* cr, GdkPixbuf* image, const Rect& box, double r, double g, double b, double a) {
  if (image == nullptr) return;
  const double iw = gdk_pixbuf_get_width(image), ih = gdk_pixbuf_get_height(image);
  const double scale = std::min(box.w / iw, box.h / ih);
  cairo_save(cr);
  cairo_translate(cr, box.x + (box.w - iw * scale) / 2, box.y + (box.h - ih * scale) / 2);
  cairo_scale(cr, scale, scale);
  cairo_surface_t* surface = gdk_cairo_surface_create_from_pixbuf(image, 1, nullptr);
  cairo_set_source_rgba(cr, r, g, b, a);
  cairo_mask_surface(cr, surface, 0, 0);
  cairo_surface_destroy(surface);
  cairo_restore(cr);
}

GdkPixbuf* theme_icon(const std::string& name, int size) {
  if (name.empty()) return nullptr;
  return gtk_icon_theme_load_icon(gtk_icon_theme_get_default(), name.c_str(), size, GTK_ICON_LOOKUP_FORCE_SIZE,
                                  nullptr);
}

// The input app's icon from its desktop entry (<bundleID>.desktop), else a generic application icon.
GdkPixbuf* input_icon(const std::string& bundle_id, int size) {
  if (!bundle_id.empty()) {
    GDesktopAppInfo* info = g_desktop_app_info_new((bundle_id + ".desktop").c_str());
    if (info != nullptr) {
      GIcon* icon = g_app_info_get_icon(G_APP_INFO(info));
      GdkPixbuf* image = nullptr;
      if (icon != nullptr) {
        GtkIconInfo* found = gtk_icon_theme_lookup_by_gicon(gtk_icon_theme_get_default(), icon, size,
                                                            GTK_ICON_LOOKUP_FORCE_SIZE);
        if (found != nullptr) {
          image = gtk_icon_info_load_icon(found, nullptr);
          g_object_unref(found);
        }
      }
      g_object_unref(info);
      if (image != nullptr) return image;
    }
  }
  return theme_icon("application-x-executable", size);
}

// Draws `text` with its top-left at (x, top), at most `width` wide (tail-truncated).
void draw_text(cairo_t* cr, PangoLayout* layout, double x, double top, double width, double r, double g, double b,
               double a) {
  pango_layout_set_width(layout, static_cast<int>(std::max(width, 0.0) * PANGO_SCALE));
  cairo_move_to(cr, x, top);
  cairo_set_source_rgba(cr, r, g, b, a);
  pango_cairo_show_layout(cr, layout);
}

double path_width(cairo_t* cr, const Json& content) {
  double total = 110;
  for (auto [key, weight] : {std::pair{"input", 400}, {"output", 400}, {"name", 500}}) {
    PangoLayout* layout = header_label(cr, header::text_of(content, key), weight);
    total += std::ceil(text_size(layout).width);
    g_object_unref(layout);
  }
  return total;
}

header::Layout current_layout(EditorHeader& h, cairo_t* cr) {
  const double w = gtk_widget_get_allocated_width(h.area);
  const double height = gtk_widget_get_allocated_height(h.area);
  return header::layout(w, height, h.content.is_null() ? 0 : path_width(cr, h.content));
}

std::array<Rect, kButtonCount> button_rects(const header::Layout& l) {
  const double s = header::kButtonSize;
  return {Rect{l.previous_x, l.button_y, s, s}, Rect{l.preset_x, l.button_y, l.preset_width, s},
          Rect{l.next_x, l.button_y, s, s}, Rect{l.power_x, l.button_y, s, s}, Rect{l.more_x, l.button_y, s, s}};
}

std::array<Rect, kButtonCount> button_rects(EditorHeader& h) {
  cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
  cairo_t* cr = cairo_create(scratch);
  auto rects = button_rects(current_layout(h, cr));
  cairo_destroy(cr);
  cairo_surface_destroy(scratch);
  return rects;
}

int button_at(EditorHeader& h, double x, double y) {
  const auto rects = button_rects(h);
  for (int i = 0; i < kButtonCount; ++i)
    if (rects[i].contains(x, y)) return i;
  return kNone;
}

void draw_buttons(EditorHeader& h, cairo_t* cr, const std::array<Rect, kButtonCount>& rects) {
  const bool on = header::flag_of(h.content, "on");
  for (int i = 0; i < kButtonCount; ++i) {
    const Rect& r = rects[i];
    if (h.pressed == i && h.hovering == i) fill_capsule(cr, r, 0.1);
    else if (h.hovering == i || h.pressed == i) fill_capsule(cr, r, 0.05);
    const double ix = r.x + r.w / 2 - 9, iy = r.y + r.h / 2 - 9;
    switch (i) {
      case kPrevious: stroke_icon(cr, Icon::kLeftChevron, ix, iy, 18, 1, 1, 1, 1); break;
      case kNext: stroke_icon(cr, Icon::kRightChevron, ix, iy, 18, 1, 1, 1, 1); break;
      case kMore: stroke_icon(cr, Icon::kEllipsis, ix, iy, 18, 1, 1, 1, 1); break;
      case kPower: stroke_icon(cr, Icon::kPower, ix, iy, 18, 1, 1, 1, on ? 1 : 0.4); break;
      case kPreset: {
        PangoLayout* layout = header_label(cr, header::text_of(h.content, "preset"), 400);
        const TextSize size = text_size(layout);
        const double width = std::min(size.width, r.w - 24);
        draw_text(cr, layout, r.x + r.w / 2 - width / 2, r.y + r.h / 2 - size.height / 2, width, 1, 1, 1, 1);
        g_object_unref(layout);
        break;
      }
    }
  }
}

gboolean on_draw(GtkWidget* widget, cairo_t* cr, gpointer data) {
  auto& h = *static_cast<EditorHeader*>(data);
  const double W = gtk_widget_get_allocated_width(widget);
  const double H = gtk_widget_get_allocated_height(widget);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_paint(cr);
  cairo_set_source_rgba(cr, 1, 1, 1, 0.1);
  cairo_rectangle(cr, 0, H - 1, W, 1);
  cairo_fill(cr);
  if (h.content.is_null()) return TRUE;

  const bool on = header::flag_of(h.content, "on");
  const header::Layout l = current_layout(h, cr);
  // Positions below follow a y axis that grows upwards from the bottom edge; flip(y, height) gives the
  // top edge of a box in GTK's coordinates.
  auto flip = [H](double y, double height) { return H - y - height; };
  const double mid = (H + 1) / 2;
  auto text_top = [&](double height) { return flip(std::floor(mid - height / 2) + 0.5, height); };

  PangoLayout* input = header_label(cr, header::text_of(h.content, "input"), 400);
  PangoLayout* output = header_label(cr, header::text_of(h.content, "output"), 400);
  PangoLayout* name = header_label(cr, header::text_of(h.content, "name"), 500);
  const TextSize input_size = text_size(input), output_size = text_size(output), name_size = text_size(name);
  const double available = l.previous_x - 12 - 95 - 110;
  const double name_width = std::ceil(name_size.width);
  const double space = available >= name_width ? available - name_width : 0;
  const double in_w = std::ceil(input_size.width), out_w = std::ceil(output_size.width);
  const header::PathTexts widths = header::share_path_space(space, in_w, out_w);

  double next_x = 95;
  if (space >= std::min(in_w + out_w, 48.0)) {
    GdkPixbuf* icon = input_icon(header::text_of(h.content, "bundleID"), 16);
    if (icon != nullptr) {
      gdk_cairo_set_source_pixbuf(cr, icon, 95, flip(mid - 8.5, 16));
      cairo_paint(cr);
      g_object_unref(icon);
    }
    draw_text(cr, input, 117, text_top(input_size.height), widths.input, 1, 1, 1, 0.6);
    const double chevron1 = 117 + widths.input + 6;
    stroke_icon(cr, Icon::kRightChevron, chevron1, flip(mid - 6, 12), 12, 0.4, 0.4, 0.4, 1);
    const double symbol_x = chevron1 + 18;
    GdkPixbuf* symbol = theme_icon(header::text_of(h.content, "outputSymbol"), 14);
    draw_symbol(cr, symbol, {symbol_x, flip(mid - 7, 14), 14, 14}, kAccent[0], kAccent[1], kAccent[2], 1);
    if (symbol) g_object_unref(symbol);
    const double output_x = symbol_x + 20;
    draw_text(cr, output, output_x, text_top(output_size.height), widths.output, 1, 1, 1, 0.6);
    const double chevron2 = output_x + widths.output + 6;
    stroke_icon(cr, Icon::kRightChevron, chevron2, flip(mid - 6, 12), 12, 0.4, 0.4, 0.4, 1);
    next_x = chevron2 + 18;
  }
  GdkPixbuf* kind = theme_icon(header::text_of(h.content, "kindSymbol"), 14);
  draw_symbol(cr, kind, {next_x, flip(mid - 7, 14), 14, 14}, 1, 1, 1, on ? 0.6 : 0.2);
  if (kind) g_object_unref(kind);
  const double name_x = next_x + 20;
  draw_text(cr, name, name_x, text_top(name_size.height), std::min(name_width, std::max(l.previous_x - 12 - name_x, 0.0)),
            1, 1, 1, on ? 1 : 0.4);
  g_object_unref(input);
  g_object_unref(output);
  g_object_unref(name);

  draw_buttons(h, cr, button_rects(l));
  return TRUE;
}

// ---- actions --------------------------------------------------------------------------------------

void prompt_for_preset_name(EditorHeader& h);

void send(EditorHeader& h, const std::string& action) {
  if (action == "save-as") return prompt_for_preset_name(h);
  if (h.action) h.action(action);
}

void on_item_activate(GtkMenuItem* item, gpointer data) {
  const char* action = static_cast<const char*>(g_object_get_data(G_OBJECT(item), "velt-action"));
  if (action != nullptr) send(*static_cast<EditorHeader*>(data), action);
}

GtkWidget* menu_item(EditorHeader& h, const header::MenuItem& entry) {
  GtkWidget* item = nullptr;
  switch (entry.kind) {
    case header::MenuItem::Kind::kSeparator:
      return gtk_separator_menu_item_new();
    case header::MenuItem::Kind::kSectionHeader: {
      item = gtk_menu_item_new_with_label("");
      gchar* markup = g_markup_printf_escaped("<b>%s</b>", entry.title.c_str());
      gtk_label_set_markup(GTK_LABEL(gtk_bin_get_child(GTK_BIN(item))), markup);
      g_free(markup);
      gtk_widget_set_sensitive(item, FALSE);
      return item;
    }
    case header::MenuItem::Kind::kItem:
      break;
  }
  item = gtk_check_menu_item_new_with_label(entry.title.c_str());
  gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), entry.checked);
  gtk_widget_set_sensitive(item, entry.enabled);
  if (!entry.action.empty()) {
    g_object_set_data_full(G_OBJECT(item), "velt-action", g_strdup(entry.action.c_str()), g_free);
    g_signal_connect(item, "activate", G_CALLBACK(on_item_activate), &h);
  }
  return item;
}

// Builds a pop-up menu; items with a folder go into nested submenus made the first time their path
// is met.
GtkWidget* build_menu(EditorHeader& h, const std::vector<header::MenuItem>& entries) {
  GtkWidget* menu = gtk_menu_new();
  std::map<std::string, GtkWidget*> submenus;
  for (const header::MenuItem& entry : entries) {
    GtkWidget* parent = menu;
    std::string path;
    for (const std::string& component : entry.folder) {
      path += "/" + component;
      auto found = submenus.find(path);
      if (found == submenus.end()) {
        GtkWidget* holder = gtk_menu_item_new_with_label(component.c_str());
        GtkWidget* submenu = gtk_menu_new();
        gtk_menu_item_set_submenu(GTK_MENU_ITEM(holder), submenu);
        gtk_menu_shell_append(GTK_MENU_SHELL(parent), holder);
        found = submenus.emplace(path, submenu).first;
      }
      parent = found->second;
    }
    gtk_menu_shell_append(GTK_MENU_SHELL(parent), menu_item(h, entry));
  }
  gtk_widget_show_all(menu);
  return menu;
}

// Pops the menu up just below the button's bottom-left corner.
void pop_up(EditorHeader& h, const std::vector<header::MenuItem>& entries, const Rect& button) {
  if (h.menu != nullptr) gtk_widget_destroy(h.menu);
  h.menu = build_menu(h, entries);
  g_object_add_weak_pointer(G_OBJECT(h.menu), reinterpret_cast<gpointer*>(&h.menu));
  gtk_menu_attach_to_widget(GTK_MENU(h.menu), h.area, nullptr);
  g_object_set(h.menu, "rect-anchor-dy", 4, nullptr);
  const GdkRectangle rect{static_cast<int>(button.x), static_cast<int>(button.y), static_cast<int>(button.w),
                          static_cast<int>(button.h)};
  GdkEvent* trigger = gtk_get_current_event();
  gtk_menu_popup_at_rect(GTK_MENU(h.menu), gtk_widget_get_window(h.area), &rect, GDK_GRAVITY_SOUTH_WEST,
                         GDK_GRAVITY_NORTH_WEST, trigger);
  if (trigger) gdk_event_free(trigger);
}

void press(EditorHeader& h, int button, const Rect& rect) {
  switch (button) {
    case kPrevious:
    case kNext:
      if (auto target = header::step_action(h.content, button == kNext ? 1 : -1)) send(h, *target);
      break;
    case kPreset: pop_up(h, header::presets_menu(h.content), rect); break;
    case kPower: send(h, "power"); break;
    case kMore: pop_up(h, header::more_menu(h.content), rect); break;
  }
}

void prompt_for_preset_name(EditorHeader& h) {
  GtkWidget* toplevel = gtk_widget_get_toplevel(h.area);
  GtkWidget* dialog = gtk_dialog_new_with_buttons("Save Preset", GTK_IS_WINDOW(toplevel) ? GTK_WINDOW(toplevel) : nullptr,
                                                  GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                                  "Save", GTK_RESPONSE_ACCEPT, "Cancel", GTK_RESPONSE_CANCEL, nullptr);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  GtkWidget* box = gtk_dialog_get_content_area(GTK_DIALOG(dialog));
  gtk_container_set_border_width(GTK_CONTAINER(box), 12);
  GtkWidget* message = gtk_label_new(nullptr);
  gtk_label_set_markup(GTK_LABEL(message), "<b>Save Preset</b>");
  GtkWidget* entry = gtk_entry_new();
  gtk_entry_set_placeholder_text(GTK_ENTRY(entry), "Name");
  gtk_entry_set_activates_default(GTK_ENTRY(entry), TRUE);
  gtk_widget_set_size_request(entry, 240, 24);
  gtk_box_pack_start(GTK_BOX(box), message, FALSE, FALSE, 6);
  gtk_box_pack_start(GTK_BOX(box), entry, FALSE, FALSE, 6);
  g_object_set_data(G_OBJECT(dialog), "velt-entry", entry);
  g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkDialog* self, gint response, gpointer data) {
    auto& header = *static_cast<EditorHeader*>(data);
    auto* field = GTK_ENTRY(g_object_get_data(G_OBJECT(self), "velt-entry"));
    const std::string name = header::trimmed(gtk_entry_get_text(field));
    gtk_widget_destroy(GTK_WIDGET(self));
    if (response == GTK_RESPONSE_ACCEPT && !name.empty() && header.action) header.action("save-as:" + name);
  }), &h);
  gtk_widget_show_all(dialog);
  gtk_widget_grab_focus(entry);
  gtk_window_present(GTK_WINDOW(dialog));
}

// ---- pointer ----------------------------------------------------------------------------------------

void set_hovering(EditorHeader& h, int button) {
  if (h.hovering == button) return;
  h.hovering = button;
  gtk_widget_queue_draw(h.area);
}

gboolean on_motion(GtkWidget*, GdkEventMotion* event, gpointer data) {
  auto& h = *static_cast<EditorHeader*>(data);
  set_hovering(h, button_at(h, event->x, event->y));
  return FALSE;
}

gboolean on_leave(GtkWidget*, GdkEventCrossing*, gpointer data) {
  set_hovering(*static_cast<EditorHeader*>(data), kNone);
  return FALSE;
}

gboolean on_button_press(GtkWidget* widget, GdkEventButton* event, gpointer data) {
  auto& h = *static_cast<EditorHeader*>(data);
  if (event->button != GDK_BUTTON_PRIMARY || event->type != GDK_BUTTON_PRESS) return FALSE;
  h.pressed = button_at(h, event->x, event->y);
  if (h.pressed == kNone) {
    // Dragging on the strip moves the window.
    GtkWidget* toplevel = gtk_widget_get_toplevel(widget);
    if (GTK_IS_WINDOW(toplevel))
      gtk_window_begin_move_drag(GTK_WINDOW(toplevel), event->button, static_cast<int>(event->x_root),
                                 static_cast<int>(event->y_root), event->time);
    return TRUE;
  }
  gtk_widget_queue_draw(widget);
  return TRUE;
}

gboolean on_button_release(GtkWidget* widget, GdkEventButton* event, gpointer data) {
  auto& h = *static_cast<EditorHeader*>(data);
  if (event->button != GDK_BUTTON_PRIMARY) return FALSE;
  const int pressed = h.pressed;
  h.pressed = kNone;
  gtk_widget_queue_draw(widget);
  if (pressed != kNone && button_at(h, event->x, event->y) == pressed) press(h, pressed, button_rects(h)[pressed]);
  return TRUE;
}

gboolean on_query_tooltip(GtkWidget*, gint x, gint y, gboolean, GtkTooltip* tooltip, gpointer data) {
  auto& h = *static_cast<EditorHeader*>(data);
  const char* text = nullptr;
  switch (button_at(h, x, y)) {
    case kPrevious: text = "Previous Preset"; break;
    case kNext: text = "Next Preset"; break;
    case kPower: text = header::flag_of(h.content, "on") ? "Bypass Plug-in" : "Turn On Plug-in"; break;
    case kMore: text = "More"; break;
    default: return FALSE;
  }
  gtk_tooltip_set_text(tooltip, text);
  return TRUE;
}

}  // namespace

GtkWidget* header_widget(EditorHeader* header) { return header->area; }

EditorHeader* header_new(HeaderAction action) {
  auto* h = new EditorHeader;
  h->action = std::move(action);
  h->area = gtk_drawing_area_new();
  gtk_widget_add_events(h->area, GDK_POINTER_MOTION_MASK | GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK |
                                     GDK_LEAVE_NOTIFY_MASK);
  gtk_widget_set_has_tooltip(h->area, TRUE);
  g_signal_connect(h->area, "draw", G_CALLBACK(on_draw), h);
  g_signal_connect(h->area, "motion-notify-event", G_CALLBACK(on_motion), h);
  g_signal_connect(h->area, "leave-notify-event", G_CALLBACK(on_leave), h);
  g_signal_connect(h->area, "button-press-event", G_CALLBACK(on_button_press), h);
  g_signal_connect(h->area, "button-release-event", G_CALLBACK(on_button_release), h);
  g_signal_connect(h->area, "query-tooltip", G_CALLBACK(on_query_tooltip), h);
  // The header's state goes with its widget.
  g_signal_connect(h->area, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
    auto* self = static_cast<EditorHeader*>(data);
    if (self->menu != nullptr) {
      g_object_remove_weak_pointer(G_OBJECT(self->menu), reinterpret_cast<gpointer*>(&self->menu));
      gtk_widget_destroy(self->menu);
    }
    delete self;
  }), h);
  return h;
}

void header_set_content(EditorHeader* header, const nlohmann::json& content) {
  header->content = content;
  gtk_widget_queue_draw(header->area);
}

}  // namespace mosk::gui
