// An Audio Unit's own editor view: the X11 window its view factory makes inside the engine's editor
// area. Main thread only.
#pragma once

#include <string>

#include "AudioUnitStandIn/AudioUnit.h"

namespace mosk::gui {

// Loads the view's shared object at `library` (it stays loaded for the life of the process), finds the
// factory function `factory` in it and asks it for a view of `unit`: a child window of `parent` on the
// X11 connection `display`, at about the preferred size. Null on failure, with the reason appended
// to `detail`.
AudioUnitX11View* au_create_cocoa_view(AudioUnit unit, const std::string& library, const std::string& factory,
                                       void* display, unsigned long parent, UInt32 preferred_width,
                                       UInt32 preferred_height, std::string& detail);

// Destroys the view's window and frees its record through the view's own release function. Null is
// accepted.
void release_view(AudioUnitX11View* view);

}  // namespace mosk::gui
