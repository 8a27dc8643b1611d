// The client side of XEmbed, as editors built on toolkits that speak it behave: the editor's window
// is made unmapped, carries _XEMBED_INFO asking to be mapped, and waits for its embedder to map it; a
// click into it asks the embedder for the keyboard focus. The editor reads its connection's events
// from the host's run loop and counts what the embedder told it, which it shows in its window's name
// (" embedded 1 activated 1 focused 1 keys 2").
#pragma once

#include <X11/Xlib.h>

#include <string>

namespace velt_test {

class XEmbedClient {
 public:
  // Sets _XEMBED_INFO on the window: protocol version 0, the XEMBED_MAPPED flag set; listens for clicks.
  static void ask_to_be_mapped(Display* display, Window window) {
    const Atom info = XInternAtom(display, "_XEMBED_INFO", False);
    const long value[2] = {0, 1};
    XChangeProperty(display, window, info, info, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(value), 2);
    XSelectInput(display, window, ButtonPressMask);
    XFlush(display);
  }

  // Reads every event waiting on the connection; true when the embedder said something.
  bool read_events(Display* display) {
    const Atom message = XInternAtom(display, "_XEMBED", False);
    bool told = false;
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == KeyPress && event.xkey.send_event) {
        ++keys_;
        told = true;
      }
      if (event.type == ButtonPress && embedder_ != 0) request_focus(display, message);
      if (event.type != ClientMessage || event.xclient.message_type != message) continue;
      told = true;
      switch (event.xclient.data.l[1]) {
        case 0:  // XEMBED_EMBEDDED_NOTIFY, naming the embedder
          ++embedded_;
          embedder_ = static_cast<Window>(event.xclient.data.l[3]);
          break;
        case 1: ++activated_; break;  // XEMBED_WINDOW_ACTIVATE
        case 4: ++focused_; break;   // XEMBED_FOCUS_IN
        default: break;
      }
    }
    return told;
  }

  std::string summary() const {
    return " embedded " + std::to_string(embedded_) + " activated " + std::to_string(activated_) + " focused " +
           std::to_string(focused_) + " keys " + std::to_string(keys_);
  }

 private:
  // XEMBED_REQUEST_FOCUS, to the embedder.
  void request_focus(Display* display, Atom message) {
    XEvent request{};
    request.xclient.type = ClientMessage;
    request.xclient.window = embedder_;
    request.xclient.message_type = message;
    request.xclient.format = 32;
    request.xclient.data.l[0] = CurrentTime;
    request.xclient.data.l[1] = 3;
    XSendEvent(display, embedder_, False, NoEventMask, &request);
    XFlush(display);
  }

  Window embedder_ = 0;
  int embedded_ = 0;
  int activated_ = 0;
  int focused_ = 0;
  int keys_ = 0;
};

}  // namespace velt_test
