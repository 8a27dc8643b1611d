// What the window, the header and the generic controls of the window module share. Module-private.
#pragma once

#include <gtk/gtk.h>

#include "gui/live_window.h"

namespace mosk::gui {

// The widget behind a header or generic-controls handle.
GtkWidget* header_widget(EditorHeader* header);
GtkWidget* generic_widget(GenericControls* view);

// Loads the header font once per process from the app bundle (the engine's executable path with its
// last two components removed, then Resources/InterVariable.ttf). True when the font is available.
bool load_header_font();
// The family to ask Pango for: the header font's, or the desktop's sans-serif font.
const char* header_font_family();

// Every window the module has open (visible or not).
bool any_window_visible();
bool any_window_active();

// Dark styling shared by all windows: loaded once, on the default screen.
void install_style();

}  // namespace mosk::gui
