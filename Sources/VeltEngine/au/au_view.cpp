#include "au/au_view.h"

#include <dlfcn.h>

#include "text.h"

namespace mosk::gui {

namespace {

bool valid_utf8(const std::string& text) { return sanitize_utf8(text) == text; }

}  // namespace

AudioUnitX11View* au_create_cocoa_view(AudioUnit unit, const std::string& library, const std::string& factory,
                                       void* display, unsigned long parent, UInt32 preferred_width,
                                       UInt32 preferred_height, std::string& detail) {
  if (!valid_utf8(library)) {
    detail += "bundle path is not valid UTF-8: " + library;
    return nullptr;
  }
  // A view library may leave X11 state behind (extensions, callbacks on the connection) that would
  // outlive its code: it is never unloaded, the one module that stays outside the module registry.
  void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (handle == nullptr) {
    detail += "failed to load the Cocoa UI bundle: " + library;
    return nullptr;
  }
  if (!valid_utf8(factory)) {
    detail += "UI factory class name is not valid UTF-8: " + factory;
    return nullptr;
  }
  auto make = reinterpret_cast<AudioUnitX11ViewFactory>(dlsym(handle, factory.c_str()));
  if (make == nullptr) {
    detail += "UI factory class not found: " + factory;
    return nullptr;
  }
  AudioUnitX11View* view = make(unit, display, parent, preferred_width, preferred_height);
  if (view != nullptr && (view->window == 0 || view->release == nullptr)) {
    if (view->release != nullptr) view->release(view);
    view = nullptr;
  }
  if (view == nullptr) detail += "uiViewForAudioUnit:withSize: returned nil";
  return view;
}

void release_view(AudioUnitX11View* view) {
  if (view != nullptr) view->release(view);
}

}  // namespace mosk::gui
