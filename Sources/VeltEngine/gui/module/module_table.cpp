// The window module's entry: opening the display and the table of functions the engine calls.
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <cstdio>

#include "gui/gui_module.h"
#include "gui/module/window_parts.h"

namespace mosk::gui {

LiveWindow* window_begin(const char* title, double header_height);
NativeView window_content_view(LiveWindow*);
void window_add_header(LiveWindow*, EditorHeader*);
void window_cover_editor(LiveWindow*, GenericControls*);
void window_set_title(LiveWindow*, const char*);
void window_resize_content(LiveWindow*, double, double);
void window_content_size(LiveWindow*, double*, double*);
void window_center(LiveWindow*);
void window_set_user_resizable(LiveWindow*, bool);
void window_attach_subview(LiveWindow*, NativeView, bool);
void window_with_x11(LiveWindow*, const std::function<void(void*)>&);
void window_set_hooks(LiveWindow*, const LiveWindowHooks&);
void window_show(LiveWindow*);
bool window_closed(LiveWindow*);
void window_end(LiveWindow*);
EditorHeader* header_new(HeaderAction action);
void header_set_content(EditorHeader* header, const nlohmann::json& content);
GenericControls* generic_new(const std::string& title, std::vector<GenericRow> rows, GenericChange change);
void generic_remove(GenericControls* view);
void focus_parent_if_no_window_left();

namespace {

XErrorHandler gdk_error_handler = nullptr;

// Plug-ins talk to the X server over connections of their own. An error on one of those is theirs
// to have: it is reported and never ends the engine. Errors on GTK's own connection go to GTK.
int onXError(Display* display, XErrorEvent* event) {
  GdkDisplay* ours = gdk_display_get_default();
  if (gdk_error_handler != nullptr && ours != nullptr && GDK_IS_X11_DISPLAY(ours) &&
      display == GDK_DISPLAY_XDISPLAY(ours))
    return gdk_error_handler(display, event);
  char text[256] = {};
  XGetErrorText(display, event->error_code, text, sizeof text);
  std::fprintf(stderr, "velt-engine: X error from a plug-in's connection: %s (request %d)\n", text,
               event->request_code);
  return 0;
}

bool openDisplay() {
  static bool open = false;
  if (open) return true;
  // Plug-ins embed into X11 windows, so only the X11 backend will do.
  gdk_set_allowed_backends("x11");
  // The accessibility bridge would start a bus connection nobody here uses.
  g_setenv("NO_AT_BRIDGE", "1", FALSE);
  if (!gtk_init_check(nullptr, nullptr)) return false;
  g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", TRUE, nullptr);
  gdk_error_handler = XSetErrorHandler(onXError);
  load_header_font();
  open = true;
  return true;
}

}  // namespace

void install_style() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  GtkCssProvider* css = gtk_css_provider_new();
  gtk_css_provider_load_from_data(css,
      "window.velt-editor { background-color: #000000; }\n"
      ".velt-generic { background-color: rgb(28,28,28); }\n"
      ".velt-generic-title { color: #ffffff; font-weight: 500; font-size: 13px; }\n"
      ".velt-generic-card { background-color: rgba(255,255,255,0.025); border-radius: 12px; }\n"
      ".velt-generic-card list, .velt-generic-card scrolledwindow, .velt-generic-card viewport"
      " { background-color: transparent; }\n"
      ".velt-generic-card row { padding: 0; background-color: transparent; }\n"
      ".velt-generic-name { color: #ffffff; font-size: 13px; }\n"
      ".velt-generic-value { color: rgba(255,255,255,0.6); font-size: 13px; }\n"
      ".velt-generic-separated { border-bottom: 1px solid rgba(255,255,255,0.1); }\n",
      -1, nullptr);
  gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(css),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(css);
}

namespace {

// Whether the engine counts as the active application: the input focus is on one of its windows, or,
// once its last window went away, on no other application's window.
bool engineHasFocus(GdkDisplay* gdk_display, Display* display, Window root) {
  if (any_window_active()) return true;
  Window focus = None;
  int revert = 0;
  XGetInputFocus(display, &focus, &revert);
  if (focus == None || focus == PointerRoot || focus == root) return true;
  return gdk_x11_window_lookup_for_display(gdk_display, focus) != nullptr;
}

}  // namespace

void focus_parent_if_no_window_left() {
  GdkDisplay* gdk_display = gdk_display_get_default();
  if (gdk_display == nullptr || !GDK_IS_X11_DISPLAY(gdk_display)) return;
  Display* display = GDK_DISPLAY_XDISPLAY(gdk_display);
  const Window root = DefaultRootWindow(display);
  if (any_window_visible() || !engineHasFocus(gdk_display, display, root)) return;
  const Atom client_list = XInternAtom(display, "_NET_CLIENT_LIST", True);
  const Atom wm_pid = XInternAtom(display, "_NET_WM_PID", True);
  if (client_list == None || wm_pid == None) return;

  auto read_windows = [&](Window window, Atom property, unsigned long& count) -> unsigned char* {
    Atom type = None;
    int format = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    gdk_x11_display_error_trap_push(gdk_display);
    const int status = XGetWindowProperty(display, window, property, 0, 4096, False, AnyPropertyType, &type,
                                          &format, &count, &after, &data);
    gdk_x11_display_error_trap_pop_ignored(gdk_display);
    if (status != Success || format != 32) {
      if (data) XFree(data);
      count = 0;
      return nullptr;
    }
    return data;
  };

  const unsigned long parent = static_cast<unsigned long>(getppid());
  unsigned long count = 0;
  unsigned char* clients = read_windows(root, client_list, count);
  Window target = None;
  for (unsigned long i = 0; clients && i < count && target == None; ++i) {
    const Window candidate = reinterpret_cast<unsigned long*>(clients)[i];
    unsigned long pid_count = 0;
    unsigned char* pid = read_windows(candidate, wm_pid, pid_count);
    if (pid && pid_count == 1 && reinterpret_cast<unsigned long*>(pid)[0] == parent) target = candidate;
    if (pid) XFree(pid);
  }
  if (clients) XFree(clients);
  if (target == None) return;

  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = target;
  event.xclient.message_type = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = 2;  // a request from a pager-like tool: the window manager honours it
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
  XFlush(display);
}

}  // namespace mosk::gui

extern "C" __attribute__((visibility("default"))) const mosk::gui::GuiModuleTable* velt_gui_module_table() {
  using namespace mosk::gui;
  static const GuiModuleTable table = {
      openDisplay,          window_begin,         window_content_view,    window_add_header,
      window_cover_editor,  window_set_title,     window_resize_content,  window_content_size,
      window_center,        window_set_user_resizable, window_attach_subview, window_with_x11,
      window_set_hooks,
      window_show,          window_closed,        window_end,
      header_new,           header_set_content,   generic_new,            generic_remove,
      focus_parent_if_no_window_left,
  };
  return &table;
}
