// The VST3 editor view: the controller's "editor" view embedded into the engine's editor window as an
// X11 child ("X11EmbedWindowID"), with a PlugFrame through which the view resizes the window and finds
// the run loop. The person's resizing goes through the view's size constraints. Main thread only.
//
// The hooks are called by the window, outside any adapter operation: what the view throws there is
// caught here (call_shielded). A throw inside editor_attach takes the frame back from the view (and
// removes the view when it was attached) before it goes on to the exception guard.
#include <cstdint>

#include "adapter_support/editor_failure.h"
#include "exception_guard.h"
#include "gui/live_window.h"
#include "vst3/vst3_adapter.h"
#include "vst3/vst3_impl.h"

namespace mosk {

using namespace Steinberg;

namespace {

constexpr int32 kDefaultWidth = 800;
constexpr int32 kDefaultHeight = 600;

// The view's size when it reports one of at least 1 x 1.
bool usable_size(IPlugView* view, int32& width, int32& height) {
  ViewRect rect;
  if (view->getSize(&rect) != kResultOk || rect.getWidth() < 1 || rect.getHeight() < 1) return false;
  width = rect.getWidth();
  height = rect.getHeight();
  return true;
}

// A proposed size as the view's rectangle, truncated toward zero.
ViewRect rect_of(double width, double height) {
  return ViewRect(0, 0, static_cast<int32>(width), static_cast<int32>(height));
}

IPlugView* attached_view(void* context) {
  auto* impl = static_cast<Vst3Adapter::Impl*>(context);
  return impl ? impl->view.get() : nullptr;
}

void vst3_live_user_resize_constrain(void* context, double* width, double* height) {
  IPlugView* view = attached_view(context);
  if (!view) return;
  ViewRect rect = rect_of(*width, *height);
  if (!call_shielded([&] { view->checkSizeConstraint(&rect); })) return;
  if (rect.getWidth() >= 1 && rect.getHeight() >= 1) {
    *width = rect.getWidth();
    *height = rect.getHeight();
  }
}

void vst3_live_user_resized(void* context, double width, double height) {
  IPlugView* view = attached_view(context);
  if (!view) return;
  auto* impl = static_cast<Vst3Adapter::Impl*>(context);
  ViewRect rect = rect_of(width, height);
  if (!call_shielded([&] { view->checkSizeConstraint(&rect); })) rect = rect_of(width, height);
  gui::live_window_resize_content(impl->window, rect.getWidth(), rect.getHeight());
  call_shielded([&] { view->onSize(&rect); });
}

// Undoes what editor_attach did to the view: takes the frame back, removes the view when it was
// attached, and stops the frame's run loop. Each call on its own, so one that throws stops no other.
void abandon_view(IPlugView* view, PlugFrame* frame, bool attached) {
  call_shielded([&] { view->setFrame(nullptr); });
  if (attached) call_shielded([&] { view->removed(); });
  if (frame) frame->stop();
}

}  // namespace

EditorAttachResult Vst3Adapter::editor_attach(gui::LiveWindow* window) {
  Impl& impl = *impl_;
  if (!impl.controller)
    return editor_unsupported("Plugin exposes no edit controller.");
  IPtr<IPlugView> view = owned(impl.controller->createView(Vst::ViewType::kEditor));
  if (!view)
    return editor_unsupported("createView(kEditor) returned no view.");
  if (view->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID) != kResultTrue)
    return editor_unsupported("Editor does not support X11 embedding.");

  int32 width = kDefaultWidth, height = kDefaultHeight;
  usable_size(view, width, height);
  gui::live_window_resize_content(window, width, height);

  IPtr<PlugFrame> frame = owned(new PlugFrame(window, view));
  bool attached = false;
  bool resizable = false;
  try {
    view->setFrame(frame);
    auto parent = reinterpret_cast<void*>(static_cast<std::uintptr_t>(gui::live_window_content_view(window)));
    attached = view->attached(parent, kPlatformTypeX11EmbedWindowID) == kResultOk;
    if (!attached) {
      abandon_view(view, frame, false);
      return editor_attach_failure(ExitCode::PLUGIN_LOAD_FAILED, "IPlugView::attached() failed for the session.");
    }
    if (usable_size(view, width, height)) gui::live_window_resize_content(window, width, height);
    resizable = view->canResize() == kResultTrue;
  } catch (...) {
    abandon_view(view, frame, attached);
    throw;
  }

  impl.view = view;
  impl.plug_frame = frame;
  impl.window = window;
  gui::live_window_set_user_resizable(window, resizable);
  gui::LiveWindowHooks hooks;
  hooks.context = &impl;
  hooks.user_resize_constrain = vst3_live_user_resize_constrain;
  hooks.user_resized = vst3_live_user_resized;
  gui::live_window_set_hooks(window, hooks);

  EditorAttachResult result;
  result.ok = true;
  result.width = static_cast<std::uint32_t>(width);
  result.height = static_cast<std::uint32_t>(height);
  return result;
}

void Vst3Adapter::editor_detach() {
  Impl& impl = *impl_;
  if (!impl.view) return;
  call_shielded([&] { impl.view->setFrame(nullptr); });
  call_shielded([&] { impl.view->removed(); });
  impl.view = nullptr;
  if (impl.plug_frame) impl.plug_frame->stop();
  impl.plug_frame = nullptr;
  impl.window = nullptr;
}

}  // namespace mosk
