#include "gui/module/xembed_clients.h"

#include <algorithm>

namespace mosk::gui {

namespace {

// The messages of the protocol (version 0) the embedder sends or answers.
constexpr long kEmbeddedNotify = 0;
constexpr long kWindowActivate = 1;
constexpr long kWindowDeactivate = 2;
constexpr long kRequestFocus = 3;
constexpr long kFocusIn = 4;
constexpr long kFocusOut = 5;
constexpr long kFocusCurrent = 0;  // FOCUS_IN's detail: the focus stays where it was inside the client
constexpr long kProtocolVersion = 0;
constexpr unsigned long kMappedFlag = 1;

struct EmbedInfo {
  bool present = false;
  unsigned long version = 0;
  unsigned long flags = 0;
};

// _XEMBED_INFO: two 32-bit numbers, the client's protocol version and its flags.
EmbedInfo read_info(Display* display, Window window, Atom info_atom) {
  EmbedInfo info;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, window, info_atom, 0, 2, False, AnyPropertyType, &type, &format, &count, &after,
                         &data) == Success &&
      data != nullptr && format == 32 && count == 2) {
    const auto* values = reinterpret_cast<const unsigned long*>(data);  // Xlib hands format 32 as longs
    info = {true, values[0], values[1]};
  }
  if (data != nullptr) XFree(data);
  return info;
}

}  // namespace

XEmbedClients::XEmbedClients(Display* display, Window area)
    : display_(display),
      area_(area),
      info_atom_(XInternAtom(display, "_XEMBED_INFO", False)),
      message_atom_(XInternAtom(display, "_XEMBED", False)) {
  XWindowAttributes attributes{};
  const long mask = XGetWindowAttributes(display_, area_, &attributes) ? attributes.your_event_mask : 0;
  XSelectInput(display_, area_, mask | SubstructureNotifyMask);
}

XEmbedClients::Child* XEmbedClients::find(Window window) {
  auto it = std::find_if(children_.begin(), children_.end(), [&](const Child& c) { return c.window == window; });
  return it == children_.end() ? nullptr : &*it;
}

void XEmbedClients::adopt(Window child, bool map_plain) {
  Child* known = find(child);
  if (known == nullptr) {
    // Property changes are watched before the property is read, so no change of the flag is missed.
    // The window's owner may listen on this same connection: its event mask is kept.
    XWindowAttributes attributes{};
    const long mask = XGetWindowAttributes(display_, child, &attributes) ? attributes.your_event_mask : 0;
    XSelectInput(display_, child, mask | PropertyChangeMask);
    children_.push_back({child, false});
    known = &children_.back();
  }
  follow(*known, map_plain);
}

void XEmbedClients::follow(Child& child, bool map_plain) {
  const EmbedInfo info = read_info(display_, child.window, info_atom_);
  if (!info.present) {
    if (map_plain) XMapWindow(display_, child.window);
    XFlush(display_);
    return;
  }
  if (!child.client) {
    child.client = true;
    send(child.window, kEmbeddedNotify, 0, static_cast<long>(area_),
         static_cast<long>(std::min<unsigned long>(info.version, kProtocolVersion)));
    if (active_) send(child.window, kWindowActivate);
    if (focused_) send(child.window, kFocusIn, kFocusCurrent);
  }
  if (info.flags & kMappedFlag)
    XMapWindow(display_, child.window);
  else
    XUnmapWindow(display_, child.window);
  XFlush(display_);
}

XEmbedClients::Outcome XEmbedClients::handle(const XEvent& event) {
  switch (event.type) {
    case CreateNotify:
      if (event.xcreatewindow.parent != area_) return Outcome::kNotOurs;
      adopt(event.xcreatewindow.window, false);
      return Outcome::kHandled;
    case ReparentNotify:
      if (event.xreparent.parent == area_) {
        adopt(event.xreparent.window, false);
        return Outcome::kHandled;
      }
      if (find(event.xreparent.window) == nullptr) return Outcome::kNotOurs;
      std::erase_if(children_, [&](const Child& c) { return c.window == event.xreparent.window; });
      return Outcome::kHandled;
    case DestroyNotify:
      return std::erase_if(children_, [&](const Child& c) { return c.window == event.xdestroywindow.window; }) > 0
                 ? Outcome::kHandled
                 : Outcome::kNotOurs;
    case PropertyNotify: {
      if (event.xproperty.atom != info_atom_) return Outcome::kNotOurs;
      Child* child = find(event.xproperty.window);
      if (child == nullptr) return Outcome::kNotOurs;
      follow(*child, false);
      return Outcome::kHandled;
    }
    case ClientMessage:
      if (event.xclient.message_type != message_atom_ || event.xclient.window != area_) return Outcome::kNotOurs;
      return event.xclient.data.l[1] == kRequestFocus ? Outcome::kFocusRequested : Outcome::kHandled;
    default:
      return Outcome::kNotOurs;
  }
}

void XEmbedClients::setActive(bool active) {
  if (active == active_) return;
  active_ = active;
  for (const Child& child : children_)
    if (child.client) send(child.window, active ? kWindowActivate : kWindowDeactivate);
  XFlush(display_);
}

// A client that asks for the focus while the area has it is told so again.
void XEmbedClients::setFocused(bool focused) {
  if (focused == focused_ && !focused) return;
  focused_ = focused;
  for (const Child& child : children_)
    if (child.client) send(child.window, focused ? kFocusIn : kFocusOut, focused ? kFocusCurrent : 0);
  XFlush(display_);
}

bool XEmbedClients::forwardKey(const XKeyEvent& key) {
  bool forwarded = false;
  for (const Child& child : children_) {
    if (!child.client) continue;
    XEvent event{};
    event.xkey = key;
    event.xkey.window = child.window;
    event.xkey.subwindow = None;
    // No mask: the event goes to the client that made the window, whatever it listens to.
    XSendEvent(display_, child.window, False, NoEventMask, &event);
    forwarded = true;
  }
  if (forwarded) XFlush(display_);
  return forwarded;
}

void XEmbedClients::send(Window window, long message, long detail, long data1, long data2) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = message_atom_;
  event.xclient.format = 32;
  event.xclient.data.l[0] = CurrentTime;
  event.xclient.data.l[1] = message;
  event.xclient.data.l[2] = detail;
  event.xclient.data.l[3] = data1;
  event.xclient.data.l[4] = data2;
  XSendEvent(display_, window, False, NoEventMask, &event);
}

}  // namespace mosk::gui
