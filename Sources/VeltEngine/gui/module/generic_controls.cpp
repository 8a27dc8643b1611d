// VeltGenericControls on GTK: a title and a rounded card with one row per parameter (name, a slider
// over 0 to 1, the plug-in's display text). Moving a slider reports through the change handler, whose
// answer becomes the row's text.
#include <gtk/gtk.h>

#include <algorithm>
#include <map>

#include "gui/module/window_parts.h"

namespace mosk::gui {

namespace {

constexpr int kRowHeight = 51;

}  // namespace

class GenericControls {
 public:
  GtkWidget* root = nullptr;
  GtkWidget* card = nullptr;
  std::vector<GenericRow> rows;
  GenericChange change;
  std::map<std::string, double> values;
  std::map<std::string, std::string> texts;
};

namespace {

struct RowWidgets {
  GenericControls* view;
  std::size_t index;
  GtkWidget* value_label;
};

void on_moved(GtkRange* slider, gpointer data) {
  auto* row = static_cast<RowWidgets*>(data);
  GenericControls& view = *row->view;
  const std::string& id = view.rows[row->index].id;
  const double value = gtk_range_get_value(slider);
  view.values[id] = value;
  std::string text = view.change ? view.change(id, value) : std::string();
  gtk_label_set_text(GTK_LABEL(row->value_label), text.c_str());
  view.texts[id] = std::move(text);
}

GtkWidget* label(const std::string& text, const char* style_class, float xalign) {
  GtkWidget* widget = gtk_label_new(text.c_str());
  gtk_label_set_ellipsize(GTK_LABEL(widget), PANGO_ELLIPSIZE_END);
  gtk_label_set_xalign(GTK_LABEL(widget), xalign);
  gtk_label_set_single_line_mode(GTK_LABEL(widget), TRUE);
  gtk_style_context_add_class(gtk_widget_get_style_context(widget), style_class);
  return widget;
}

GtkWidget* make_row(GenericControls& view, std::size_t index) {
  const GenericRow& row = view.rows[index];
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
  gtk_widget_set_size_request(box, -1, kRowHeight);
  gtk_widget_set_margin_start(box, 16);
  gtk_widget_set_margin_end(box, 16);
  if (index + 1 < view.rows.size())
    gtk_style_context_add_class(gtk_widget_get_style_context(box), "velt-generic-separated");

  GtkWidget* name = label(row.name, "velt-generic-name", 0);
  gtk_widget_set_hexpand(name, TRUE);
  gtk_widget_set_size_request(name, 0, 18);
  gtk_widget_set_margin_end(name, 12);

  GtkWidget* slider = gtk_scale_new_with_range(GTK_ORIENTATION_HORIZONTAL, 0, 1, 0.001);
  gtk_scale_set_draw_value(GTK_SCALE(slider), FALSE);
  gtk_widget_set_size_request(slider, 164, 20);
  gtk_widget_set_valign(slider, GTK_ALIGN_CENTER);
  gtk_range_set_value(GTK_RANGE(slider), view.values[row.id]);
  gtk_widget_set_margin_end(slider, 12);

  GtkWidget* value = label(view.texts[row.id], "velt-generic-value", 1);
  gtk_widget_set_size_request(value, 80, 18);

  gtk_box_pack_start(GTK_BOX(box), name, TRUE, TRUE, 0);
  gtk_box_pack_start(GTK_BOX(box), slider, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box), value, FALSE, FALSE, 0);
  auto* widgets = new RowWidgets{&view, index, value};
  g_signal_connect_data(slider, "value-changed", G_CALLBACK(on_moved), widgets,
                        [](gpointer data, GClosure*) { delete static_cast<RowWidgets*>(data); }, GConnectFlags(0));
  return box;
}

// The card shrinks to its rows and never runs past 24 px above the bottom.
void on_root_allocated(GtkWidget*, GdkRectangle* allocation, gpointer data) {
  auto& view = *static_cast<GenericControls*>(data);
  const int rows_height = static_cast<int>(view.rows.size()) * kRowHeight;
  const int height = std::max(std::min(allocation->height - 46 - 24, rows_height), 0);
  int current = 0;
  gtk_widget_get_size_request(view.card, nullptr, &current);
  if (current != height) gtk_widget_set_size_request(view.card, -1, height);
}

}  // namespace

GtkWidget* generic_widget(GenericControls* view) { return view->root; }

GenericControls* generic_new(const std::string& title, std::vector<GenericRow> rows, GenericChange change) {
  auto* view = new GenericControls;
  view->rows = std::move(rows);
  view->change = std::move(change);
  for (const GenericRow& row : view->rows) {
    view->values[row.id] = row.value;
    view->texts[row.id] = row.text;
  }

  view->root = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_style_context_add_class(gtk_widget_get_style_context(view->root), "velt-generic");
  GtkWidget* heading = label(title, "velt-generic-title", 0);
  gtk_widget_set_size_request(heading, 1, 18);
  gtk_widget_set_margin_start(heading, 32);
  gtk_widget_set_margin_end(heading, 32);
  gtk_widget_set_margin_top(heading, 16);
  gtk_widget_set_margin_bottom(heading, 12);

  view->card = gtk_scrolled_window_new(nullptr, nullptr);
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(view->card), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
  gtk_scrolled_window_set_overlay_scrolling(GTK_SCROLLED_WINDOW(view->card), TRUE);
  gtk_style_context_add_class(gtk_widget_get_style_context(view->card), "velt-generic-card");
  gtk_widget_set_margin_start(view->card, 16);
  gtk_widget_set_margin_end(view->card, 16);
  gtk_widget_set_valign(view->card, GTK_ALIGN_START);

  GtkWidget* list = gtk_list_box_new();
  gtk_list_box_set_selection_mode(GTK_LIST_BOX(list), GTK_SELECTION_NONE);
  gtk_list_box_set_activate_on_single_click(GTK_LIST_BOX(list), FALSE);
  for (std::size_t i = 0; i < view->rows.size(); ++i) {
    GtkWidget* row = gtk_list_box_row_new();
    gtk_list_box_row_set_activatable(GTK_LIST_BOX_ROW(row), FALSE);
    gtk_list_box_row_set_selectable(GTK_LIST_BOX_ROW(row), FALSE);
    gtk_container_add(GTK_CONTAINER(row), make_row(*view, i));
    gtk_container_add(GTK_CONTAINER(list), row);
  }
  gtk_container_add(GTK_CONTAINER(view->card), list);
  gtk_box_pack_start(GTK_BOX(view->root), heading, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(view->root), view->card, FALSE, FALSE, 0);
  g_signal_connect(view->root, "size-allocate", G_CALLBACK(on_root_allocated), view);
  g_signal_connect(view->root, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
    delete static_cast<GenericControls*>(data);
  }), view);
  return view;
}

void generic_remove(GenericControls* view) { gtk_widget_destroy(view->root); }

}  // namespace mosk::gui
