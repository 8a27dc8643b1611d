#include "x11_session.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/XKBlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <cairo.h>

#include <cstdint>
#include <set>
#include <thread>

namespace velt::drive {

namespace {

// Input needs a moment between events for the receiving toolkit to see them as separate gestures.
void pause() { std::this_thread::sleep_for(std::chrono::milliseconds(15)); }

// The windows looked at belong to other clients and may be destroyed between two requests; a request
// about a window that is gone fails (its result reads as empty) instead of ending this program, as
// Xlib's default handler would.
int ignore_x_error(Display*, XErrorEvent*) { return 0; }

}  // namespace

// A server busy accepting other clients may refuse a connection for a moment: try a few times.
X11Session::X11Session() {
  for (int attempt = 0; attempt < 20 && display_ == nullptr; ++attempt) {
    if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    display_ = XOpenDisplay(nullptr);
  }
  XSetErrorHandler(ignore_x_error);
}

X11Session::~X11Session() {
  if (display_) XCloseDisplay(display_);
}

bool X11Session::can_send_input() const {
  int event = 0, error = 0, major = 0, minor = 0;
  return display_ && XTestQueryExtension(display_, &event, &error, &major, &minor);
}

std::vector<unsigned long> X11Session::children(unsigned long window) {
  std::vector<unsigned long> result;
  Window root = 0, parent = 0;
  Window* list = nullptr;
  unsigned count = 0;
  if (XQueryTree(display_, window, &root, &parent, &list, &count)) {
    result.assign(list, list + count);
    if (list) XFree(list);
  }
  return result;
}

std::vector<unsigned long> X11Session::windows_of(pid_t pid) {
  std::vector<unsigned long> result;
  const Atom wm_pid = XInternAtom(display_, "_NET_WM_PID", False);
  for (unsigned long window : children(DefaultRootWindow(display_))) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display_, window, &attributes) || attributes.map_state != IsViewable) continue;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display_, window, wm_pid, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                           &data) == Success &&
        data != nullptr && count == 1 && static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == pid)
      result.push_back(window);
    if (data) XFree(data);
  }
  return result;
}

std::size_t X11Session::mapped_count() {
  std::size_t count = 0;
  for (unsigned long window : children(DefaultRootWindow(display_))) {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display_, window, &attributes) && attributes.map_state == IsViewable) ++count;
  }
  return count;
}

std::size_t X11Session::window_count() {
  std::size_t count = 0;
  std::vector<unsigned long> pending{DefaultRootWindow(display_)};
  while (!pending.empty()) {
    const unsigned long window = pending.back();
    pending.pop_back();
    for (unsigned long child : children(window)) {
      ++count;
      pending.push_back(child);
    }
  }
  return count;
}

std::optional<WindowGeometry> X11Session::geometry(unsigned long window) {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display_, window, &attributes)) return std::nullopt;
  Window child = 0;
  WindowGeometry g;
  XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &g.x, &g.y, &child);
  g.width = attributes.width;
  g.height = attributes.height;
  return g;
}

std::string X11Session::title(unsigned long window) {
  char* name = nullptr;
  std::string result;
  const Atom utf8 = XInternAtom(display_, "UTF8_STRING", False);
  const Atom net_name = XInternAtom(display_, "_NET_WM_NAME", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display_, window, net_name, 0, 1024, False, utf8, &type, &format, &count, &after, &data) ==
          Success &&
      data != nullptr) {
    result.assign(reinterpret_cast<char*>(data), count);
    XFree(data);
  } else if (XFetchName(display_, window, &name) && name) {
    result = name;
    XFree(name);
  }
  return result;
}

bool X11Session::user_resizable(unsigned long window) {
  XSizeHints hints{};
  long supplied = 0;
  if (!XGetWMNormalHints(display_, window, &hints, &supplied)) return true;
  const bool bounded = (hints.flags & PMinSize) && (hints.flags & PMaxSize);
  return !bounded || hints.min_width != hints.max_width || hints.min_height != hints.max_height;
}

// Read from the root window over the window's rectangle: what is on the screen there, including
// embedded windows of other depths, which reading the window itself leaves undefined.
std::vector<unsigned> X11Session::pixels(unsigned long window, int& width, int& height) {
  std::vector<unsigned> result;
  const std::optional<WindowGeometry> g = geometry(window);
  if (!g || g->width <= 0 || g->height <= 0) return result;
  width = g->width;
  height = g->height;
  XImage* image = XGetImage(display_, DefaultRootWindow(display_), g->x, g->y, width, height, AllPlanes, ZPixmap);
  if (!image) return result;
  result.resize(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) result[static_cast<std::size_t>(y) * width + x] = XGetPixel(image, x, y) & 0xFFFFFF;
  XDestroyImage(image);
  return result;
}

std::size_t X11Session::distinct_colours(unsigned long window, int x, int y, int w, int h) {
  int width = 0, height = 0;
  const std::vector<unsigned> all = pixels(window, width, height);
  std::set<unsigned> colours;
  for (int row = std::max(y, 0); row < std::min(y + h, height); ++row)
    for (int column = std::max(x, 0); column < std::min(x + w, width); ++column)
      colours.insert(all[static_cast<std::size_t>(row) * width + column]);
  return colours.size();
}

bool X11Session::save_png(unsigned long window, const std::string& path) {
  int width = 0, height = 0;
  const std::vector<unsigned> all = pixels(window, width, height);
  if (all.empty()) return false;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  cairo_surface_flush(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      reinterpret_cast<std::uint32_t*>(data + static_cast<std::size_t>(y) * stride)[x] =
          all[static_cast<std::size_t>(y) * width + x];
  cairo_surface_mark_dirty(surface);
  const bool ok = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  return ok;
}

void X11Session::move_pointer(int x, int y) {
  XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
  sync();
  pause();
}

void X11Session::click(int x, int y) {
  move_pointer(x, y);
  XTestFakeButtonEvent(display_, 1, True, CurrentTime);
  sync();
  pause();
  XTestFakeButtonEvent(display_, 1, False, CurrentTime);
  sync();
  pause();
}

void X11Session::drag(int from_x, int from_y, int to_x, int to_y, int steps) {
  move_pointer(from_x, from_y);
  XTestFakeButtonEvent(display_, 1, True, CurrentTime);
  sync();
  pause();
  for (int i = 1; i <= steps; ++i)
    move_pointer(from_x + (to_x - from_x) * i / steps, from_y + (to_y - from_y) * i / steps);
  XTestFakeButtonEvent(display_, 1, False, CurrentTime);
  sync();
  pause();
}

namespace {

// Presses and releases one key, with a modifier held around it when given.
void tap(Display* display, KeyCode code, KeyCode modifier) {
  if (modifier) XTestFakeKeyEvent(display, modifier, True, CurrentTime);
  XTestFakeKeyEvent(display, code, True, CurrentTime);
  XTestFakeKeyEvent(display, code, False, CurrentTime);
  if (modifier) XTestFakeKeyEvent(display, modifier, False, CurrentTime);
  XSync(display, False);
}

}  // namespace

void X11Session::key(const std::string& keysym, bool control) {
  tap(display_, XKeysymToKeycode(display_, XStringToKeysym(keysym.c_str())),
      control ? XKeysymToKeycode(display_, XK_Control_L) : 0);
  pause();
}

void X11Session::type_text(const std::string& text) {
  for (char c : text) {
    const KeySym sym = XStringToKeysym(c == ' ' ? "space" : std::string(1, c).c_str());
    const KeyCode code = XKeysymToKeycode(display_, sym);
    const bool shifted = XkbKeycodeToKeysym(display_, code, 0, 0) != sym;
    tap(display_, code, shifted ? XKeysymToKeycode(display_, XK_Shift_L) : 0);
  }
  pause();
}

void X11Session::request_close(unsigned long window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display_, window, False, NoEventMask, &event);
  sync();
}

void X11Session::resize(unsigned long window, int width, int height) {
  XResizeWindow(display_, window, static_cast<unsigned>(width), static_cast<unsigned>(height));
  sync();
}

void X11Session::raise(unsigned long window) {
  XRaiseWindow(display_, window);
  sync();
}

void X11Session::sync() { XSync(display_, False); }

}  // namespace velt::drive
