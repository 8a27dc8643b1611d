// A connection to the X server for the driver and the tests: finding the engine's windows, reading
// their geometry and pixels, saving PNG pictures, and sending real input through the XTest extension
// as a person at the desktop would (pointer moves, clicks, drags, keys) or the window manager's close
// request.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

struct _XDisplay;

namespace velt::drive {

struct WindowGeometry {
  int x = 0, y = 0;  // on the root window
  int width = 0, height = 0;
};

class X11Session {
 public:
  // Opens $DISPLAY; check ok() before use.
  X11Session();
  ~X11Session();
  X11Session(const X11Session&) = delete;
  X11Session& operator=(const X11Session&) = delete;

  bool ok() const { return display_ != nullptr; }
  // Whether the server offers XTest.
  bool can_send_input() const;

  // The mapped top-level windows whose _NET_WM_PID is `pid`, in stacking order.
  std::vector<unsigned long> windows_of(pid_t pid);
  // Mapped windows right below the root, of any client (menus included).
  std::size_t mapped_count();
  // Every window below the root, at any depth.
  std::size_t window_count();
  std::vector<unsigned long> children(unsigned long window);
  std::optional<WindowGeometry> geometry(unsigned long window);
  std::string title(unsigned long window);
  // Whether a window manager would let the person resize the top-level window: its size hints do not
  // fix the minimum and maximum to one size.
  bool user_resizable(unsigned long window);

  // The window's pixels as 0xRRGGBB, row by row; empty when the window cannot be read.
  std::vector<unsigned> pixels(unsigned long window, int& width, int& height);
  // Number of distinct colours in a rectangle of the window (a flat area has 1).
  std::size_t distinct_colours(unsigned long window, int x, int y, int width, int height);
  bool save_png(unsigned long window, const std::string& path);

  // Real input through XTest, in root coordinates.
  void move_pointer(int x, int y);
  void click(int x, int y);
  void drag(int from_x, int from_y, int to_x, int to_y, int steps = 10);
  // A key by its keysym name ("w", "Return", "Down"), with Control held when `control`.
  void key(const std::string& keysym, bool control = false);
  void type_text(const std::string& text);
  // What the window manager sends when the person clicks the close button.
  void request_close(unsigned long window);
  // Resizes a top-level window as the window manager would for a person dragging its edge.
  void resize(unsigned long window, int width, int height);
  // Brings a top-level window above the others.
  void raise(unsigned long window);
  void sync();

 private:
  ::_XDisplay* display_ = nullptr;
};

}  // namespace velt::drive
