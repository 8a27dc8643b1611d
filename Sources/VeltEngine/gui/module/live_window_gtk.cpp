// LiveWindow on GTK 3 / X11: a dark top-level window whose content is the header strip above the
// editor area. The editor area is a native X11 child window; its id is what plug-ins embed into, and it
// is their XEmbed embedder (xembed_clients.h): it takes the keyboard focus and passes it on. The
// generic controls, when shown, take the editor area's place (the plug-in's window is unmapped with it).
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <set>
#include <vector>

#include "gui/module/window_parts.h"
#include "gui/module/xembed_clients.h"

namespace mosk::gui {

struct ContentSize {
  int width;
  int height;
  bool operator==(const ContentSize&) const = default;
};

class LiveWindow {
 public:
  GtkWidget* window = nullptr;       // owned (destroyed by live_window_end)
  GtkWidget* header_slot = nullptr;  // holds the header, header_height high
  GtkWidget* body = nullptr;         // overlay: the editor area, the generic controls above it
  GtkWidget* editor_area = nullptr;  // native X11 child window
  GtkWidget* cover = nullptr;        // the generic controls, while shown
  std::unique_ptr<XEmbedClients> xembed;  // the plug-in windows inside the editor area
  NativeView subview = 0;            // embedded plug-in window (not owned)
  bool follow_subview = false;       // the window follows the plug-in window's size and sizes it
  double header_height = 0;
  int content_width = 800;
  int content_height = 600;
  LiveWindowHooks hooks{};
  bool closed = false;
  bool user_resizable = false;
  int requested_width = 0;  // the window's size as last asked of GTK, header included
  int requested_height = 0;
  // The editor area's sizes since the last one laid out, oldest first: those the window asked for and
  // the person's last. An allocation of one of them is not the person's resizing, however late it
  // comes (after a plug-in kept the main thread busy, say); any other is.
  std::vector<ContentSize> known_sizes;
};

namespace {

std::set<LiveWindow*>& open_windows() {
  static std::set<LiveWindow*> windows;
  return windows;
}

constexpr std::size_t kKnownSizesKept = 16;  // sizes the window system never lays out are dropped past this

// Runs X requests about a plug-in's window, which its owner may destroy at any time, on GTK's
// connection: an X error there must not reach GTK's handler, which would end the process. Answers the
// error code of the first failed request, 0 when none failed.
template <typename Work>
int trapped(LiveWindow& w, Work&& work) {
  GdkDisplay* display = gtk_widget_get_display(w.window);
  gdk_x11_display_error_trap_push(display);
  work(GDK_DISPLAY_XDISPLAY(display));
  return gdk_x11_display_error_trap_pop(display);
}

// The same for requests whose errors need no answer: nothing waits for the server afterwards, which
// matters on the path every X event takes.
template <typename Work>
void ignoringErrors(LiveWindow& w, Work&& work) {
  GdkDisplay* display = gtk_widget_get_display(w.window);
  gdk_x11_display_error_trap_push(display);
  work(GDK_DISPLAY_XDISPLAY(display));
  gdk_x11_display_error_trap_pop_ignored(display);
}

// Whether the top-level window has the size the window last asked for, as the window system reported it.
bool sizeGranted(LiveWindow& w) {
  GdkWindow* toplevel = gtk_widget_get_window(w.window);
  return toplevel != nullptr && gdk_window_get_width(toplevel) == w.requested_width &&
         gdk_window_get_height(toplevel) == w.requested_height;
}

void applyGeometry(LiveWindow& w) {
  const int width = w.content_width;
  const int height = w.content_height + static_cast<int>(w.header_height);
  GdkGeometry geometry{};
  if (w.user_resizable) {
    geometry.min_width = 1;
    geometry.min_height = static_cast<int>(w.header_height) + 1;
    gtk_window_set_geometry_hints(GTK_WINDOW(w.window), nullptr, &geometry, GDK_HINT_MIN_SIZE);
  } else {
    geometry.min_width = geometry.max_width = width;
    geometry.min_height = geometry.max_height = height;
    gtk_window_set_geometry_hints(GTK_WINDOW(w.window), nullptr, &geometry,
                                  GdkWindowHints(GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE));
  }
  gtk_window_resize(GTK_WINDOW(w.window), width, height);
  // GTK passes a size on to the window system only when it differs from the one it asked for last. A
  // person's resize that the plug-in turned back to that size (its smallest, say) would leave the
  // window at the person's size around an editor that did not follow: the window is sized directly.
  GdkWindow* toplevel = gtk_widget_get_window(w.window);
  if (toplevel != nullptr && width == w.requested_width && height == w.requested_height && !sizeGranted(w))
    gdk_window_resize(toplevel, width, height);
  w.requested_width = width;
  w.requested_height = height;
}

void rememberSize(LiveWindow& w, ContentSize size) {
  if (w.known_sizes.size() == kKnownSizesKept) w.known_sizes.erase(w.known_sizes.begin());
  w.known_sizes.push_back(size);
}

// Whether the editor area's size is one the window knows (see known_sizes) or has now.
bool knownSize(const LiveWindow& w, ContentSize size) {
  return size == ContentSize{w.content_width, w.content_height} ||
         std::find(w.known_sizes.begin(), w.known_sizes.end(), size) != w.known_sizes.end();
}

// Sets the editor area's size without telling the hooks.
void setContentSize(LiveWindow& w, int width, int height) {
  w.content_width = width;
  w.content_height = height;
  rememberSize(w, {width, height});
  applyGeometry(w);
}

// The person (or the window manager for them) gave the editor area a new size.
void onEditorAllocated(GtkWidget*, GdkRectangle* allocation, gpointer data) {
  auto& w = *static_cast<LiveWindow*>(data);
  if (w.subview != 0 && w.follow_subview) {
    trapped(w, [&](Display* display) {
      XResizeWindow(display, w.subview, std::max(allocation->width, 1), std::max(allocation->height, 1));
    });
  }
  const ContentSize laid_out{allocation->width, allocation->height};
  if (knownSize(w, laid_out)) {
    // The sizes asked for before this one will not be laid out any more.
    auto it = std::find(w.known_sizes.begin(), w.known_sizes.end(), laid_out);
    if (it != w.known_sizes.end()) w.known_sizes.erase(w.known_sizes.begin(), it);
    return;
  }
  if (!w.user_resizable) return;
  // The person's size supersedes every size asked before it.
  w.known_sizes.clear();
  rememberSize(w, laid_out);
  double width = allocation->width;
  double height = allocation->height;
  if (w.hooks.user_resize_constrain) {
    double constrained_width = width;
    double constrained_height = height;
    w.hooks.user_resize_constrain(w.hooks.context, &constrained_width, &constrained_height);
    if (constrained_width > 0 && constrained_height > 0) {
      width = std::floor(constrained_width);
      height = std::floor(constrained_height);
    }
  }
  if (static_cast<int>(width) != allocation->width || static_cast<int>(height) != allocation->height) {
    setContentSize(w, static_cast<int>(width), static_cast<int>(height));
  } else {
    w.content_width = allocation->width;
    w.content_height = allocation->height;
  }
  if (w.hooks.user_resized) w.hooks.user_resized(w.hooks.context, w.content_width, w.content_height);
}

// An embedded plug-in window that follows changed its size: the window takes the new size, unless the
// change is the window's own doing (it sizes the plug-in's window with the editor area).
void followPluginWindow(LiveWindow& w, const XConfigureEvent& configure) {
  if (w.subview != configure.window || !w.follow_subview) return;
  if (configure.width <= 1 || configure.height <= 1 || knownSize(w, {configure.width, configure.height})) return;
  setContentSize(w, configure.width, configure.height);
}

// The editor area takes the keyboard focus a client asked for; the client hears of it either way.
void giveFocusToClients(LiveWindow& w) {
  gtk_widget_grab_focus(w.editor_area);
  const bool focused = gtk_widget_has_focus(w.editor_area);
  ignoringErrors(w, [&](Display*) { w.xembed->setFocused(focused); });
}

// Every X event on GTK's connection passes here first, those of windows GTK does not know included.
GdkFilterReturn onX11Event(GdkXEvent* native, GdkEvent*, gpointer) {
  const auto& event = *static_cast<const XEvent*>(native);
  for (LiveWindow* w : open_windows()) {
    if (event.type == ConfigureNotify) followPluginWindow(*w, event.xconfigure);
    XEmbedClients::Outcome outcome = XEmbedClients::Outcome::kNotOurs;
    ignoringErrors(*w, [&](Display*) { outcome = w->xembed->handle(event); });
    if (outcome == XEmbedClients::Outcome::kFocusRequested) giveFocusToClients(*w);
  }
  return GDK_FILTER_CONTINUE;
}

gboolean onEditorFocus(GtkWidget*, GdkEventFocus* event, gpointer data) {
  auto& w = *static_cast<LiveWindow*>(data);
  ignoringErrors(w, [&](Display*) { w.xembed->setFocused(event->in != 0); });
  return FALSE;
}

void onActiveChanged(GObject*, GParamSpec*, gpointer data) {
  auto& w = *static_cast<LiveWindow*>(data);
  ignoringErrors(w, [&](Display*) { w.xembed->setActive(gtk_window_is_active(GTK_WINDOW(w.window))); });
}

// A key the editor area got while it has the focus goes on to the plug-in's window, as the X server
// would have delivered it there.
gboolean onEditorKey(GtkWidget*, GdkEventKey* event, gpointer data) {
  auto& w = *static_cast<LiveWindow*>(data);
  bool forwarded = false;
  ignoringErrors(w, [&](Display* display) {
    XKeyEvent key{};
    key.type = event->type == GDK_KEY_PRESS ? KeyPress : KeyRelease;
    key.display = display;
    key.root = DefaultRootWindow(display);
    key.time = event->time;
    key.state = event->state & 0x7fff;  // the core modifier, button and group bits
    key.keycode = event->hardware_keycode;
    key.same_screen = True;
    forwarded = w.xembed->forwardKey(key);
  });
  return forwarded;
}

void markClosed(LiveWindow& w) {
  w.closed = true;
  gtk_widget_hide(w.window);
}

gboolean onDelete(GtkWidget*, GdkEvent*, gpointer data) {
  markClosed(*static_cast<LiveWindow*>(data));
  return TRUE;  // the engine ends the window at its next tick
}

// Ctrl+W closes the window, like the window manager's close button.
gboolean onKeyPress(GtkWidget*, GdkEventKey* event, gpointer data) {
  const bool ctrl = (event->state & gtk_accelerator_get_default_mod_mask()) == GDK_CONTROL_MASK;
  if (ctrl && (event->keyval == GDK_KEY_w || event->keyval == GDK_KEY_W)) {
    markClosed(*static_cast<LiveWindow*>(data));
    return TRUE;
  }
  return FALSE;
}

gboolean paintBlack(GtkWidget*, cairo_t* cr, gpointer) {
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_paint(cr);
  return FALSE;
}

void setTitle(LiveWindow& w, const char* title) {
  if (title != nullptr && g_utf8_validate(title, -1, nullptr)) gtk_window_set_title(GTK_WINDOW(w.window), title);
}

}  // namespace

bool any_window_visible() {
  for (LiveWindow* w : open_windows())
    if (gtk_widget_get_visible(w->window)) return true;
  return false;
}

bool any_window_active() {
  for (LiveWindow* w : open_windows())
    if (gtk_window_is_active(GTK_WINDOW(w->window))) return true;
  return false;
}

LiveWindow* window_begin(const char* title, double header_height) {
  install_style();
  auto* w = new LiveWindow;
  w->header_height = std::max(header_height, 0.0);
  w->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  g_object_ref_sink(w->window);
  gtk_style_context_add_class(gtk_widget_get_style_context(w->window), "velt-editor");
  setTitle(*w, title);
  gtk_window_set_default_size(GTK_WINDOW(w->window), w->content_width,
                              w->content_height + static_cast<int>(w->header_height));

  GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  w->header_slot = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_widget_set_size_request(w->header_slot, -1, static_cast<int>(w->header_height));
  w->body = gtk_overlay_new();
  gtk_widget_set_hexpand(w->body, TRUE);
  gtk_widget_set_vexpand(w->body, TRUE);
  w->editor_area = gtk_drawing_area_new();
  gtk_widget_set_size_request(w->editor_area, 1, 1);
  gtk_widget_set_can_focus(w->editor_area, TRUE);
  gtk_widget_add_events(w->editor_area, GDK_FOCUS_CHANGE_MASK | GDK_KEY_PRESS_MASK | GDK_KEY_RELEASE_MASK);
  g_signal_connect(w->editor_area, "draw", G_CALLBACK(paintBlack), nullptr);
  g_signal_connect(w->editor_area, "size-allocate", G_CALLBACK(onEditorAllocated), w);
  g_signal_connect(w->editor_area, "focus-in-event", G_CALLBACK(onEditorFocus), w);
  g_signal_connect(w->editor_area, "focus-out-event", G_CALLBACK(onEditorFocus), w);
  g_signal_connect(w->editor_area, "key-press-event", G_CALLBACK(onEditorKey), w);
  g_signal_connect(w->editor_area, "key-release-event", G_CALLBACK(onEditorKey), w);
  gtk_container_add(GTK_CONTAINER(w->body), w->editor_area);
  gtk_box_pack_start(GTK_BOX(column), w->header_slot, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(column), w->body, TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(w->window), column);
  gtk_widget_show_all(column);

  g_signal_connect(w->window, "delete-event", G_CALLBACK(onDelete), w);
  g_signal_connect(w->window, "key-press-event", G_CALLBACK(onKeyPress), w);
  g_signal_connect(w->window, "notify::is-active", G_CALLBACK(onActiveChanged), w);
  setContentSize(*w, w->content_width, w->content_height);

  // The editor area gets its own X11 window now, so plug-ins can embed into it before it is shown.
  gtk_widget_realize(w->editor_area);
  GdkWindow* area = gtk_widget_get_window(w->editor_area);
  gdk_window_ensure_native(area);
  trapped(*w, [&](Display* display) { w->xembed = std::make_unique<XEmbedClients>(display, gdk_x11_window_get_xid(area)); });
  static bool filter_installed = false;
  if (!filter_installed) {
    gdk_window_add_filter(nullptr, onX11Event, nullptr);
    filter_installed = true;
  }
  open_windows().insert(w);
  return w;
}

NativeView window_content_view(LiveWindow* w) {
  // Plug-ins use the id over their own connections: the server must know the window by then.
  gdk_display_sync(gtk_widget_get_display(w->window));
  return gdk_x11_window_get_xid(gtk_widget_get_window(w->editor_area));
}

void window_add_header(LiveWindow* w, EditorHeader* header) {
  GtkWidget* widget = header_widget(header);
  gtk_widget_set_size_request(widget, -1, static_cast<int>(w->header_height));
  gtk_box_pack_start(GTK_BOX(w->header_slot), widget, TRUE, TRUE, 0);
  gtk_widget_show(widget);
}

void window_cover_editor(LiveWindow* w, GenericControls* view) {
  GtkWidget* widget = generic_widget(view);
  w->cover = widget;
  gtk_overlay_add_overlay(GTK_OVERLAY(w->body), widget);
  gtk_widget_show_all(widget);
  // The cover hides the editor area with the plug-in's own window in it: a native window would stay
  // on top of the cover and take its input.
  gtk_widget_hide(w->editor_area);
  // When the cover goes, the editor area comes back.
  g_signal_connect(widget, "destroy", G_CALLBACK(+[](GtkWidget* gone, gpointer data) {
    auto* self = static_cast<LiveWindow*>(data);
    if (self->cover != gone) return;
    self->cover = nullptr;
    gtk_widget_show(self->editor_area);
  }), w);
}

void window_set_title(LiveWindow* w, const char* title) { setTitle(*w, title); }

void window_resize_content(LiveWindow* w, double width, double height) {
  if (!content_size_allowed(std::round(width), std::round(height))) return;
  // Asking GTK again for the size the window already has leaves its updates frozen until the next
  // configure event: the window would stop laying out and drawing.
  if (std::lround(width) == w->content_width && std::lround(height) == w->content_height) return;
  setContentSize(*w, static_cast<int>(std::lround(width)), static_cast<int>(std::lround(height)));
}

void window_content_size(LiveWindow* w, double* width, double* height) {
  if (width) *width = w->content_width;
  if (height) *height = w->content_height;
}

void window_center(LiveWindow* w) {
  GdkDisplay* display = gtk_widget_get_display(w->window);
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  if (monitor == nullptr) monitor = gdk_display_get_monitor(display, 0);
  if (monitor == nullptr) return;
  GdkRectangle area;
  gdk_monitor_get_workarea(monitor, &area);
  const int width = w->content_width;
  const int height = w->content_height + static_cast<int>(w->header_height);
  gtk_window_move(GTK_WINDOW(w->window), area.x + std::max((area.width - width) / 2, 0),
                  area.y + std::max((area.height - height) / 2, 0));
}

void window_set_user_resizable(LiveWindow* w, bool resizable) {
  w->user_resizable = resizable;
  applyGeometry(*w);
}

// Embeds a plug-in's own X11 window into the editor area and sizes the window to it; a view of 0 forgets
// the embedded window.
void window_attach_subview(LiveWindow* w, NativeView view, bool follow) {
  w->subview = view;
  w->follow_subview = follow && view != 0;
  if (view == 0) return;
  const NativeView area = window_content_view(w);
  unsigned width = 0, height = 0;
  trapped(*w, [&](Display* display) {
    Window root = 0;
    int x = 0, y = 0;
    unsigned border = 0, depth = 0;
    if (!XGetGeometry(display, view, &root, &x, &y, &width, &height, &border, &depth)) width = height = 0;
    if (follow) {
      // The plug-in may listen to its window on this same connection: its event mask is kept.
      XWindowAttributes attributes{};
      if (XGetWindowAttributes(display, view, &attributes))
        XSelectInput(display, view, attributes.your_event_mask | StructureNotifyMask);
    }
    XReparentWindow(display, view, area, 0, 0);
    w->xembed->adopt(view, true);
  });
  if (width > 1 && height > 1) setContentSize(*w, static_cast<int>(width), static_cast<int>(height));
}

void window_with_x11(LiveWindow* w, const std::function<void(void*)>& work) {
  const int error = trapped(*w, [&](Display* display) { work(display); });
  if (error != 0) std::fprintf(stderr, "velt-engine: X error %d from a plug-in's view\n", error);
}

void window_set_hooks(LiveWindow* w, const LiveWindowHooks& hooks) { w->hooks = hooks; }

void window_show(LiveWindow* w) {
  gtk_widget_show(w->window);
  gtk_window_present(GTK_WINDOW(w->window));
}

bool window_closed(LiveWindow* w) { return w->closed; }

void window_end(LiveWindow* w) {
  open_windows().erase(w);
  g_signal_handlers_disconnect_by_data(w->editor_area, w);
  g_signal_handlers_disconnect_by_data(w->window, w);
  if (w->cover) g_signal_handlers_disconnect_by_data(w->cover, w);
  // The embedded plug-in window, if still there, belongs to the plug-in: give it back to the root so
  // destroying ours does not destroy it behind the plug-in's back.
  if (w->subview != 0) {
    trapped(*w, [&](Display* display) {
      XUnmapWindow(display, w->subview);
      XReparentWindow(display, w->subview, DefaultRootWindow(display), 0, 0);
    });
  }
  gtk_widget_destroy(w->window);
  g_object_unref(w->window);
  delete w;
}

}  // namespace mosk::gui
