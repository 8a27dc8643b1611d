// The engine's side of the window layer: finds and loads the window module at the first window, then
// forwards every call to it. Until then nothing of GTK or X11 is mapped into the process.
#include "gui/live_window.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "gui/gui_module.h"
#include "own_executable.h"

namespace mosk::gui {

namespace {

// The module sits in Contents/Frameworks beside the engine's Contents/MacOS; programs that link the
// engine core from elsewhere (tests) find it where the build put it.
std::string module_path() {
  std::error_code ec;
  const std::filesystem::path exe = velt::own_executable_path("");
  if (!exe.empty()) {
    auto beside = exe.parent_path().parent_path() / "Frameworks" / VELT_GUI_MODULE_NAME;
    if (std::filesystem::exists(beside, ec)) return beside.string();
  }
  return VELT_GUI_MODULE_PATH;
}

const GuiModuleTable* load_module() {
  // The module (and GTK with it) stays mapped for the life of the process: GTK cannot be unloaded.
  void* handle = dlopen(module_path().c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (handle == nullptr) {
    std::fprintf(stderr, "velt-engine: cannot load the window module: %s\n", dlerror());
    return nullptr;
  }
  auto entry = reinterpret_cast<GuiModuleEntry>(dlsym(handle, kGuiModuleSymbol));
  return entry ? entry() : nullptr;
}

// The loaded table once the display is open; null before. A failed display is tried again at the next
// window, so a display that appears later is used.
const GuiModuleTable* ready_module() {
  static const GuiModuleTable* table = load_module();
  static bool display_open = false;
  if (table == nullptr) return nullptr;
  if (!display_open) display_open = table->open_display();
  return display_open ? table : nullptr;
}

// Every other function is only reached with a window, so the module is loaded and ready.
const GuiModuleTable& module() { return *ready_module(); }

}  // namespace

LiveWindow* live_window_begin(const char* title, double header_height) {
  const GuiModuleTable* table = ready_module();
  return table ? table->begin(title, header_height) : nullptr;
}

NativeView live_window_content_view(LiveWindow* window) { return module().content_view(window); }
void live_window_add_header(LiveWindow* window, EditorHeader* header) { module().add_header(window, header); }
void live_window_cover_editor(LiveWindow* window, GenericControls* view) { module().cover_editor(window, view); }
void live_window_set_title(LiveWindow* window, const char* title) { module().set_title(window, title); }
void live_window_resize_content(LiveWindow* window, double width, double height) {
  module().resize_content(window, width, height);
}
void live_window_content_size(LiveWindow* window, double* width, double* height) {
  module().content_size(window, width, height);
}
void live_window_center(LiveWindow* window) { module().center(window); }
void live_window_set_user_resizable(LiveWindow* window, bool resizable) {
  module().set_user_resizable(window, resizable);
}
void live_window_attach_subview(LiveWindow* window, NativeView view, bool follow_frame) {
  module().attach_subview(window, view, follow_frame);
}
void live_window_with_x11(LiveWindow* window, const std::function<void(void* display)>& work) {
  module().with_x11(window, work);
}
void live_window_set_hooks(LiveWindow* window, const LiveWindowHooks& hooks) { module().set_hooks(window, hooks); }
void live_window_show(LiveWindow* window) { module().show(window); }

bool live_window_closed(LiveWindow* window) { return window != nullptr && module().closed(window); }
void live_window_end(LiveWindow* window) {
  if (window != nullptr) module().end(window);
}

EditorHeader* editor_header_new(HeaderAction action) { return module().header_new(std::move(action)); }
void editor_header_set_content(EditorHeader* header, const nlohmann::json& content) {
  module().header_set_content(header, content);
}
GenericControls* generic_controls_new(const std::string& title, std::vector<GenericRow> rows, GenericChange change) {
  return module().generic_new(title, std::move(rows), std::move(change));
}
void generic_controls_remove(GenericControls* view) { module().generic_remove(view); }

void focus_velt_if_no_window_left() {
  if (const GuiModuleTable* table = ready_module()) table->focus_velt_if_no_window_left();
}

}  // namespace mosk::gui
