// The table of functions the window module exports, one per function of live_window.h, plus the
// opening of the display. Both sides are built from this one declaration in the same build.
#pragma once

#include "gui/live_window.h"

namespace mosk::gui {

struct GuiModuleTable {
  // Opens the X11 display and initialises GTK; false when there is no usable display.
  bool (*open_display)();
  LiveWindow* (*begin)(const char* title, double header_height);
  NativeView (*content_view)(LiveWindow*);
  void (*add_header)(LiveWindow*, EditorHeader*);
  void (*cover_editor)(LiveWindow*, GenericControls*);
  void (*set_title)(LiveWindow*, const char*);
  void (*resize_content)(LiveWindow*, double, double);
  void (*content_size)(LiveWindow*, double*, double*);
  void (*center)(LiveWindow*);
  void (*set_user_resizable)(LiveWindow*, bool);
  void (*attach_subview)(LiveWindow*, NativeView, bool);
  void (*with_x11)(LiveWindow*, const std::function<void(void*)>&);
  void (*set_hooks)(LiveWindow*, const LiveWindowHooks&);
  void (*show)(LiveWindow*);
  bool (*closed)(LiveWindow*);
  void (*end)(LiveWindow*);
  EditorHeader* (*header_new)(HeaderAction);
  void (*header_set_content)(EditorHeader*, const nlohmann::json&);
  GenericControls* (*generic_new)(const std::string&, std::vector<GenericRow>, GenericChange);
  void (*generic_remove)(GenericControls*);
  void (*focus_velt_if_no_window_left)();
};

// The module's one exported symbol.
inline constexpr const char kGuiModuleSymbol[] = "velt_gui_module_table";
using GuiModuleEntry = const GuiModuleTable* (*)();

}  // namespace mosk::gui
