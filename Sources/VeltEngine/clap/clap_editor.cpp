// The CLAP editor: the plug-in's own "clap.gui" view embedded into the engine's editor window as an
// X11 child (never floating), kept the same size as the window's editor area in both directions.
// Main thread only, like every CLAP gui call.
//
// The hooks are called by the window, outside any adapter operation: what the
// plug-in throws there is caught here (call_shielded). A throw inside editor_attach destroys the
// plug-in's gui again before it goes on to the exception guard, so a failed attach leaves nothing.
#include "adapter_support/editor_failure.h"
#include "clap/clap_impl.h"
#include "exception_guard.h"
#include "gui/live_window.h"

namespace mosk {

namespace {

constexpr std::uint32_t kDefaultWidth = 800;
constexpr std::uint32_t kDefaultHeight = 600;

// A proposed size as the plug-in's unsigned integers; negatives become 0.
std::uint32_t to_extent(double value) { return value > 0 ? static_cast<std::uint32_t>(value) : 0; }

bool usable_size(const clap::clap_plugin* plugin, const clap::clap_plugin_gui* gui, std::uint32_t& width,
                 std::uint32_t& height) {
  std::uint32_t w = 0, h = 0;
  if (!gui->get_size || !gui->get_size(plugin, &w, &h) || w == 0 || h == 0) return false;
  width = w;
  height = h;
  return true;
}

ClapAdapter::Impl* attached_impl(void* context) {
  auto* impl = static_cast<ClapAdapter::Impl*>(context);
  return impl && impl->plugin && impl->editor_gui ? impl : nullptr;
}

// The person drags the window: the plug-in may adjust the size.
void clap_live_user_resize_constrain(void* context, double* width, double* height) {
  auto* impl = attached_impl(context);
  if (!impl || !impl->editor_gui->adjust_size) return;
  std::uint32_t w = to_extent(*width), h = to_extent(*height);
  if (w == 0 || h == 0) return;
  bool adjusted = false;
  call_shielded([&] { adjusted = impl->editor_gui->adjust_size(impl->plugin.get(), &w, &h); });
  if (adjusted && w != 0 && h != 0) {
    *width = w;
    *height = h;
  }
}

// The person resized the window: the plug-in's view follows. A call that throws changes nothing of
// the size the person chose.
void clap_live_user_resized(void* context, double width, double height) {
  auto* impl = attached_impl(context);
  if (!impl || !impl->window) return;
  std::uint32_t w = to_extent(width), h = to_extent(height);
  if (w == 0 || h == 0) return;
  const clap::clap_plugin* plugin = impl->plugin.get();
  const clap::clap_plugin_gui* editor = impl->editor_gui;
  if (editor->adjust_size) {
    std::uint32_t adjusted_w = w, adjusted_h = h;
    if (call_shielded([&] { editor->adjust_size(plugin, &adjusted_w, &adjusted_h); }) && adjusted_w != 0 &&
        adjusted_h != 0) {
      w = adjusted_w;
      h = adjusted_h;
    }
  }
  if (editor->set_size) call_shielded([&] { editor->set_size(plugin, w, h); });
  gui::live_window_resize_content(impl->window, w, h);
}

// Hides and destroys the plug-in's gui, each step on its own: a throw out of hide still destroys.
void end_gui(const clap::clap_plugin* plugin, const clap::clap_plugin_gui* editor, bool shown) {
  if (shown && editor->hide) call_shielded([&] { editor->hide(plugin); });
  if (editor->destroy) call_shielded([&] { editor->destroy(plugin); });
}

// Steps of editor_attach once the plug-in created its gui.
EditorAttachResult embed_gui(ClapAdapter::Impl& impl, gui::LiveWindow* window, const clap::clap_plugin_gui* editor) {
  const clap::clap_plugin* plugin = impl.plugin.get();
  std::uint32_t width = kDefaultWidth, height = kDefaultHeight;
  usable_size(plugin, editor, width, height);
  gui::live_window_resize_content(window, width, height);

  // The plug-in may ask for a resize while it attaches: it sees the window (set by the caller).
  clap::clap_window parent{};
  parent.api = clap::window_api_x11;
  parent.x11 = gui::live_window_content_view(window);
  if (!editor->set_parent || !editor->set_parent(plugin, &parent)) {
    impl.window = nullptr;
    end_gui(plugin, editor, false);
    return editor_attach_failure(ExitCode::PLUGIN_LOAD_FAILED, "gui.set_parent() failed for the session.");
  }
  if (editor->show) editor->show(plugin);
  if (usable_size(plugin, editor, width, height)) gui::live_window_resize_content(window, width, height);
  const bool resizable = editor->can_resize && editor->can_resize(plugin);

  impl.editor_gui = editor;
  if (resizable) gui::live_window_set_user_resizable(window, true);
  gui::LiveWindowHooks hooks;
  hooks.context = &impl;
  hooks.user_resize_constrain = clap_live_user_resize_constrain;
  hooks.user_resized = clap_live_user_resized;
  gui::live_window_set_hooks(window, hooks);

  EditorAttachResult result;
  result.ok = true;
  result.width = width;
  result.height = height;
  return result;
}

}  // namespace

EditorAttachResult ClapAdapter::editor_attach(gui::LiveWindow* window) {
  Impl& impl = *impl_;
  if (!impl.plugin) return editor_attach_failure(ExitCode::PLUGIN_LOAD_FAILED, "No plugin instance is loaded.");
  const clap::clap_plugin* plugin = impl.plugin.get();
  auto* editor = impl.extension<clap::clap_plugin_gui>(clap::ext_gui);
  if (!editor)
    return editor_unsupported("Plugin has no gui extension.");
  if (!editor->is_api_supported || !editor->is_api_supported(plugin, clap::window_api_x11, false))
    return editor_unsupported("Plugin does not support embedded X11 editors.");
  if (!editor->create || !editor->create(plugin, clap::window_api_x11, false))
    return editor_attach_failure(ExitCode::PLUGIN_LOAD_FAILED, "gui.create() failed for the session.");

  // The gui exists from here: a step that throws destroys it before the throw goes on.
  impl.window = window;
  try {
    return embed_gui(impl, window, editor);
  } catch (...) {
    impl.window = nullptr;
    impl.editor_gui = nullptr;
    end_gui(plugin, editor, false);
    throw;
  }
}

void ClapAdapter::editor_detach() {
  Impl& impl = *impl_;
  const clap::clap_plugin_gui* editor = impl.editor_gui;
  impl.editor_gui = nullptr;
  impl.window = nullptr;
  if (impl.plugin && editor) end_gui(impl.plugin.get(), editor, true);
}

}  // namespace mosk
