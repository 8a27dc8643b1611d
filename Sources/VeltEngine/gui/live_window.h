// The editor window layer as the engine and the adapters see it: opaque handles and free functions.
// The windows themselves live in a separate GTK module (gui/module/) that is loaded with dlopen the
// first time a window is needed, so the engine and its scan workers start without GTK or X11.
//
// Everything here runs on the main thread. Functions that take a handle accept the handle returned by
// live_window_begin; live_window_closed and live_window_end also accept null.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace mosk::gui {

class LiveWindow;
class EditorHeader;     // the header bar (VeltEditorHeader)
class GenericControls;  // the generic-controls view (VeltGenericControls)

// An X11 window id: the editor area handed to plug-ins, or a plug-in window to embed.
using NativeView = unsigned long;

// Adapter callbacks, copied by value. Sizes are the editor area's, in logical pixels.
struct LiveWindowHooks {
  void* context = nullptr;
  // While the person resizes the window: may change the proposed size.
  void (*user_resize_constrain)(void* context, double* width, double* height) = nullptr;
  // After the window was resized by the person.
  void (*user_resized)(void* context, double width, double height) = nullptr;
};

// One row of the generic controls.
struct GenericRow {
  std::string id;
  std::string name;
  double value = 0.0;
  std::string text;
};

// Receives the header's action strings.
using HeaderAction = std::function<void(const std::string& action)>;
// Told a parameter id and a normalized value when a slider moves; answers the display text.
using GenericChange = std::function<std::string(const std::string& id, double value)>;

// The largest editor area, in either direction: X11 windows end at 32767 pixels, and no screen comes
// near this. A size outside 1 to this is not given to the editor area.
inline constexpr double kMaxContentExtent = 16384;
inline bool content_size_allowed(double width, double height) {
  return width >= 1 && height >= 1 && width <= kMaxContentExtent && height <= kMaxContentExtent;
}

// Creates the window (hidden) with the editor area at 800 x 600 and `header_height` above it. Null
// when the window module cannot be loaded or there is no usable X11 display.
LiveWindow* live_window_begin(const char* title, double header_height);
NativeView live_window_content_view(LiveWindow* window);
void live_window_add_header(LiveWindow* window, EditorHeader* header);
void live_window_cover_editor(LiveWindow* window, GenericControls* view);
void live_window_set_title(LiveWindow* window, const char* title);
// Ignored unless content_size_allowed(width, height).
void live_window_resize_content(LiveWindow* window, double width, double height);
void live_window_content_size(LiveWindow* window, double* width, double* height);
void live_window_center(LiveWindow* window);
void live_window_set_user_resizable(LiveWindow* window, bool resizable);
// Embeds a plug-in's own X11 window in the editor area and sizes the window to it (when it is larger
// than 1 x 1). With `follow_frame` the window follows every later size the plug-in gives its window, and
// the plug-in's window is sized with the editor area. A view of 0 forgets the embedded window (its
// owner destroys it afterwards).
void live_window_attach_subview(LiveWindow* window, NativeView view, bool follow_frame);
// Runs `work` with the X11 connection the window lives on (a Display*), for plug-in views made over
// the engine's own connection. X errors the work causes are reported on standard error and ignored.
void live_window_with_x11(LiveWindow* window, const std::function<void(void* display)>& work);
void live_window_set_hooks(LiveWindow* window, const LiveWindowHooks& hooks);
void live_window_show(LiveWindow* window);
bool live_window_closed(LiveWindow* window);
void live_window_end(LiveWindow* window);

// The header bar; owned by the window it is added to.
EditorHeader* editor_header_new(HeaderAction action);
// `content` is the app's header object, passed through unchanged (null when absent).
void editor_header_set_content(EditorHeader* header, const nlohmann::json& content);

// The generic controls; owned by the window they cover until removed.
GenericControls* generic_controls_new(const std::string& title, std::vector<GenericRow> rows, GenericChange change);
void generic_controls_remove(GenericControls* view);

// Gives focus back to the app that started the engine when no engine window is left visible and the
// engine had the focus. Best effort.
void focus_velt_if_no_window_left();

}  // namespace mosk::gui
