#include "vst3/host_objects/plug_frame.h"

#include "exception_guard.h"
#include "gui/live_window.h"
#include "vst3/host_objects/ref_counted.h"

namespace mosk {

using namespace Steinberg;

PlugFrame::PlugFrame(gui::LiveWindow* window, IPlugView* view) : window_(window), view_(view) {}

tresult PLUGIN_API PlugFrame::queryInterface(const TUID iid, void** obj) {
  if (obj == nullptr) return kInvalidArgument;
  if (vst3host::same_iid(iid, vst3host::funknown_iid()) || vst3host::same_iid(iid, IPlugFrame_iid)) {
    addRef();
    *obj = static_cast<IPlugFrame*>(this);
    return kResultOk;
  }
  if (vst3host::same_iid(iid, Linux::IRunLoop_iid)) {
    addRef();
    *obj = static_cast<Linux::IRunLoop*>(this);
    return kResultOk;
  }
  *obj = nullptr;
  return kNoInterface;
}

uint32 PLUGIN_API PlugFrame::addRef() {
  return static_cast<uint32>(ref_count_.fetch_add(1, std::memory_order_relaxed) + 1);
}

uint32 PLUGIN_API PlugFrame::release() {
  const int32 left = ref_count_.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (left == 0) delete this;
  return static_cast<uint32>(left);
}

tresult PLUGIN_API PlugFrame::resizeView(IPlugView* view, ViewRect* newSize) {
  if (view == nullptr || newSize == nullptr || view != view_) return kInvalidArgument;
  if (resizing_) return kResultOk;
  if (window_ == nullptr || std::this_thread::get_id() != main_thread_) return kResultFalse;
  if (!gui::content_size_allowed(newSize->getWidth(), newSize->getHeight())) return kInvalidArgument;
  double width = 0, height = 0;
  gui::live_window_content_size(window_, &width, &height);
  resizing_ = true;
  gui::live_window_resize_content(window_, newSize->getWidth(), newSize->getHeight());
  tresult answer = kResultFalse;
  call_shielded([&] { answer = view->onSize(newSize); });
  resizing_ = false;
  if (answer == kResultOk) return kResultOk;
  if (window_ != nullptr) gui::live_window_resize_content(window_, width, height);
  return kResultFalse;
}

tresult PLUGIN_API PlugFrame::registerEventHandler(Linux::IEventHandler* handler, Linux::FileDescriptor fd) {
  if (window_ == nullptr) return kResultFalse;
  return run_loop_.addEventHandler(handler, fd);
}

tresult PLUGIN_API PlugFrame::unregisterEventHandler(Linux::IEventHandler* handler) {
  return run_loop_.removeEventHandler(handler);
}

tresult PLUGIN_API PlugFrame::registerTimer(Linux::ITimerHandler* handler, Linux::TimerInterval milliseconds) {
  if (window_ == nullptr) return kResultFalse;
  return run_loop_.addTimer(handler, milliseconds);
}

tresult PLUGIN_API PlugFrame::unregisterTimer(Linux::ITimerHandler* handler) { return run_loop_.removeTimer(handler); }

void PlugFrame::stop() {
  window_ = nullptr;
  view_ = nullptr;
  run_loop_.clear();
}

}  // namespace mosk
