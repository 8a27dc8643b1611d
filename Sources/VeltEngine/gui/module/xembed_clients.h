// The editor area as an XEmbed embedder. A plug-in window inside the area (made there by the plug-in,
// or moved into it) that carries _XEMBED_INFO is a client: it is told it is embedded, mapped or
// unmapped as its XEMBED_MAPPED flag says (now and whenever the flag changes), told when the window
// becomes active or inactive and when the editor area gains or loses the keyboard focus, and the
// area's key events are passed on to it. A window without _XEMBED_INFO is left to its owner.
//
// Plain Xlib on the window module's connection; the caller traps X errors, since a plug-in may
// destroy its window at any time.
#pragma once

#include <X11/Xlib.h>

#include <vector>

namespace mosk::gui {

class XEmbedClients {
 public:
  // Starts watching `area` for the windows that appear in it.
  XEmbedClients(Display* display, Window area);

  // A window that is now a child of the area. `map_plain`: a window without _XEMBED_INFO is mapped
  // too (one the engine moved into the area itself). A window seen before is looked at again.
  void adopt(Window child, bool map_plain);

  // What an event of the area or one of its windows means here. kFocusRequested: a client asked for
  // the keyboard focus (the caller gives the editor area the focus and calls setFocused).
  enum class Outcome { kNotOurs, kHandled, kFocusRequested };
  Outcome handle(const XEvent& event);

  // The top-level window became active or inactive; the editor area gained or lost the focus.
  void setActive(bool active);
  void setFocused(bool focused);
  // Passes a key event the editor area got on to every client; false when there is none.
  bool forwardKey(const XKeyEvent& key);

 private:
  struct Child {
    Window window;
    bool client;  // carries _XEMBED_INFO and was told it is embedded
  };
  Child* find(Window window);
  // Reads the child's _XEMBED_INFO: tells a new client it is embedded and maps or unmaps it by its flag.
  void follow(Child& child, bool map_plain);
  void send(Window window, long message, long detail = 0, long data1 = 0, long data2 = 0);

  Display* display_;
  Window area_;
  Atom info_atom_;
  Atom message_atom_;
  std::vector<Child> children_;
  bool active_ = false;
  bool focused_ = false;
};

}  // namespace mosk::gui
