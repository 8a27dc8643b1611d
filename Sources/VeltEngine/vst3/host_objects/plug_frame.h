// PlugFrame: the frame of an attached VST3 editor view. A resize the view asks for resizes the live
// editor window's editor area and then tells the view its new size; a request made from inside the
// view's own onSize is accepted without a second resize. Refused, changing nothing: a request for
// another view, from another thread, after the editor was detached, or for a size the editor area
// cannot take (content_size_allowed). When the view's onSize refuses the size (or throws), the editor
// area goes back to the size it had. The frame also answers the Linux run loop
// (Steinberg::Linux::IRunLoop), whose registrations live until the editor is detached.
//
// Reference counted like the other host objects (count 1 at creation). Main thread only.
#pragma once

#include <atomic>
#include <thread>

#include <pluginterfaces/gui/iplugview.h>

#include "vst3/host_objects/run_loop.h"

namespace mosk {

namespace gui {
class LiveWindow;
}

class PlugFrame final : public Steinberg::IPlugFrame, public Steinberg::Linux::IRunLoop {
 public:
  // window and view are not owned; the adapter detaches (calling stop) before either goes.
  PlugFrame(gui::LiveWindow* window, Steinberg::IPlugView* view);

  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
  Steinberg::uint32 PLUGIN_API addRef() override;
  Steinberg::uint32 PLUGIN_API release() override;

  Steinberg::tresult PLUGIN_API resizeView(Steinberg::IPlugView* view, Steinberg::ViewRect* newSize) override;

  Steinberg::tresult PLUGIN_API registerEventHandler(Steinberg::Linux::IEventHandler* handler,
                                                     Steinberg::Linux::FileDescriptor fd) override;
  Steinberg::tresult PLUGIN_API unregisterEventHandler(Steinberg::Linux::IEventHandler* handler) override;
  Steinberg::tresult PLUGIN_API registerTimer(Steinberg::Linux::ITimerHandler* handler,
                                              Steinberg::Linux::TimerInterval milliseconds) override;
  Steinberg::tresult PLUGIN_API unregisterTimer(Steinberg::Linux::ITimerHandler* handler) override;

  // At detach: forget the window and remove every run-loop registration. A plug-in that keeps the
  // frame afterwards gets no more resizes or callbacks.
  void stop();

  const vst3host::RunLoopRegistry& run_loop() const { return run_loop_; }

 private:
  ~PlugFrame() = default;

  std::atomic<Steinberg::int32> ref_count_{1};
  gui::LiveWindow* window_;
  Steinberg::IPlugView* view_;
  const std::thread::id main_thread_ = std::this_thread::get_id();
  bool resizing_ = false;
  vst3host::RunLoopRegistry run_loop_;
};

}  // namespace mosk
