// A pass-through effect whose controller has an editor view with a real X11 window: its own connection
// to the X server and a coloured window made a child of the window the host hands over. The view names
// its window with what the host asked of it ("size 640x480 onSize 1 checks 0 requests 2/6"), so a test
// reads the calls off the screen.
//
// VIEW_CASE (a ViewCase) picks the variant: a view that fails or throws at one step of being embedded,
// a fixed-size one, a resizable one (steps of 10 px, at most 900 x 600) that does not know its size
// before it is attached, asks for 640 x 480 from inside attached(), and once its run-loop timer fires
// asks its frame for sizes it must not get (for another view, 0 x 0, 100000 px, one its own onSize
// refuses) and then for one it gets (720 x 540), a resizable one of 400 x 300 whose timer, every
// 5 ms, takes 20 ms, and a fixed one that speaks XEmbed (../xembed_client.h): it never maps its window
// itself and reads what the host tells it from its connection's descriptor, through the run loop.
#include <X11/Xlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>

#include <pluginterfaces/gui/iplugview.h>

#include "kit/plugin_kit.h"
#include "../xembed_client.h"

namespace velt_test {

namespace {

using namespace Steinberg;

enum ViewCase {
  kResizable = 0,
  kFixed = 1,
  kNoX11 = 2,
  kAttachFails = 3,
  kThrowsInCreateView = 4,
  kThrowsInGetSize = 5,
  kThrowsInAttached = 6,
  kThrowsInCanResize = 7,
  kThrowsInRemoved = 8,
  kSlowTimer = 9,
  kXEmbed = 10,
};

void maybe_throw(ViewCase where) {
  if (VIEW_CASE == where) throw std::runtime_error("view call thrown");
}

bool same_iid(const TUID a, const TUID b) { return std::memcmp(a, b, sizeof(TUID)) == 0; }

class View final : public IPlugView, public Linux::ITimerHandler, public Linux::IEventHandler {
 public:
  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override {
    if (same_iid(iid, FUnknown_iid) || same_iid(iid, IPlugView_iid)) {
      addRef();
      *obj = static_cast<IPlugView*>(this);
      return kResultOk;
    }
    if (same_iid(iid, Linux::ITimerHandler_iid)) {
      addRef();
      *obj = static_cast<Linux::ITimerHandler*>(this);
      return kResultOk;
    }
    if (same_iid(iid, Linux::IEventHandler_iid)) {
      addRef();
      *obj = static_cast<Linux::IEventHandler*>(this);
      return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
  }
  uint32 PLUGIN_API addRef() override { return ++refs_; }
  uint32 PLUGIN_API release() override {
    const uint32 left = --refs_;
    if (left == 0) delete this;
    return left;
  }

  tresult PLUGIN_API isPlatformTypeSupported(FIDString type) override {
    return VIEW_CASE != kNoX11 && std::strcmp(type, kPlatformTypeX11EmbedWindowID) == 0 ? kResultTrue : kResultFalse;
  }
  tresult PLUGIN_API attached(void* parent, FIDString) override {
    if (VIEW_CASE == kAttachFails) return kResultFalse;
    display_ = XOpenDisplay(nullptr);
    if (display_ == nullptr) return kResultFalse;
    window_ = XCreateSimpleWindow(display_, reinterpret_cast<Window>(parent), 0, 0, width_, height_, 0, 0, 0x33aa66);
    if (VIEW_CASE == kXEmbed) {
      XEmbedClient::ask_to_be_mapped(display_, window_);  // its embedder maps it
      Linux::IRunLoop* loop = nullptr;
      if (frame_ && frame_->queryInterface(Linux::IRunLoop_iid, reinterpret_cast<void**>(&loop)) == kResultOk) {
        loop->registerEventHandler(this, ConnectionNumber(display_));
        loop->release();
      }
    } else {
      XMapWindow(display_, window_);
    }
    describe();
    maybe_throw(kThrowsInAttached);
    if (VIEW_CASE == kResizable) ask(640, 480);
    if (VIEW_CASE == kResizable || VIEW_CASE == kSlowTimer) {
      Linux::IRunLoop* loop = nullptr;
      if (frame_ && frame_->queryInterface(Linux::IRunLoop_iid, reinterpret_cast<void**>(&loop)) == kResultOk) {
        loop->registerTimer(this, VIEW_CASE == kSlowTimer ? 5 : 20);
        loop->release();
      }
    }
    return kResultOk;
  }
  tresult PLUGIN_API removed() override {
    if (frame_) {
      Linux::IRunLoop* loop = nullptr;
      if (frame_->queryInterface(Linux::IRunLoop_iid, reinterpret_cast<void**>(&loop)) == kResultOk) {
        loop->unregisterTimer(this);
        loop->unregisterEventHandler(this);
        loop->release();
      }
    }
    if (window_ != 0) XDestroyWindow(display_, window_);
    if (display_ != nullptr) XCloseDisplay(display_);
    window_ = 0;
    display_ = nullptr;
    maybe_throw(kThrowsInRemoved);
    return kResultOk;
  }
  tresult PLUGIN_API onWheel(float) override { return kResultFalse; }
  tresult PLUGIN_API onKeyDown(char16, int16, int16) override { return kResultFalse; }
  tresult PLUGIN_API onKeyUp(char16, int16, int16) override { return kResultFalse; }
  tresult PLUGIN_API getSize(ViewRect* size) override {
    maybe_throw(kThrowsInGetSize);
    if (VIEW_CASE == kResizable && window_ == 0) return kResultFalse;  // known once attached
    *size = ViewRect(0, 0, width_, height_);
    return kResultOk;
  }
  tresult PLUGIN_API onSize(ViewRect* size) override {
    ++on_size_calls_;
    if (size->getWidth() > 900) {
      describe();
      return kResultFalse;
    }
    width_ = size->getWidth();
    height_ = size->getHeight();
    if (window_ != 0) XResizeWindow(display_, window_, width_, height_);
    describe();
    return kResultOk;
  }
  tresult PLUGIN_API onFocus(TBool) override { return kResultOk; }
  tresult PLUGIN_API setFrame(IPlugFrame* frame) override {
    frame_ = frame;
    return kResultOk;
  }
  tresult PLUGIN_API canResize() override {
    maybe_throw(kThrowsInCanResize);
    return VIEW_CASE == kResizable || VIEW_CASE == kSlowTimer ? kResultTrue : kResultFalse;
  }
  tresult PLUGIN_API checkSizeConstraint(ViewRect* rect) override {
    ++checks_;
    describe();
    const int32 width = std::min(rect->getWidth() - rect->getWidth() % 10, 900);
    const int32 height = std::min(rect->getHeight() - rect->getHeight() % 10, 600);
    *rect = ViewRect(0, 0, width, height);
    return kResultOk;
  }

  // From the run loop: what the embedder sent the XEmbed view.
  void PLUGIN_API onFDIsSet(Linux::FileDescriptor) override {
    if (display_ != nullptr && xembed_.read_events(display_)) describe();
  }

  // Once, from the run loop: the requests of the resizable view.
  void PLUGIN_API onTimer() override {
    if (VIEW_CASE == kSlowTimer) {
      // Redrawing takes it longer than its timer's interval, as a software-rendered editor may.
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      return;
    }
    if (asked_from_timer_ || !frame_) return;
    asked_from_timer_ = true;
    View* other = new View;
    ViewRect rect(0, 0, 500, 400);
    ++requests_;
    if (frame_->resizeView(other, &rect) == kResultOk) ++granted_;
    other->release();
    ask(0, 0);
    ask(100000, 300);
    ask(950, 500);  // onSize refuses it
    ask(720, 540);
  }

 private:
  virtual ~View() = default;

  void ask(int32 width, int32 height) {
    ViewRect rect(0, 0, width, height);
    ++requests_;
    if (frame_ && frame_->resizeView(this, &rect) == kResultOk) ++granted_;
    describe();
  }
  void describe() {
    if (window_ == 0) return;
    const std::string name = "size " + std::to_string(width_) + "x" + std::to_string(height_) + " onSize " +
                             std::to_string(on_size_calls_) + " checks " + std::to_string(checks_) + " requests " +
                             std::to_string(granted_) + "/" + std::to_string(requests_);
    XStoreName(display_, window_, (VIEW_CASE == kXEmbed ? name + xembed_.summary() : name).c_str());
    XFlush(display_);
  }

  std::atomic<uint32> refs_{1};
  IPlugFrame* frame_ = nullptr;
  Display* display_ = nullptr;
  Window window_ = 0;
  int32 width_ = 400;
  int32 height_ = 300;
  int on_size_calls_ = 0;
  int checks_ = 0;
  int requests_ = 0;
  int granted_ = 0;
  bool asked_from_timer_ = false;
  XEmbedClient xembed_;
};

IPlugView* create_view(const char* name) {
  maybe_throw(kThrowsInCreateView);
  return std::strcmp(name, "editor") == 0 ? new View : nullptr;
}

}  // namespace

const BundleDescription& bundle_description() {
  static const ClassDescription classes[] = {
      {INLINE_UID(0x7E570020, 0x00000000, 0x00000000, VIEW_CASE), "Audio Module Class", "Editor View", "Fx", "",
       Role::component},
      {INLINE_UID(0x7E570021, 0x00000000, 0x00000000, VIEW_CASE), "Component Controller Class",
       "Editor View Controller", "", "", Role::controller},
  };
  static const BundleDescription bundle{"Velt Test", classes, 2, add_standard_params, create_view};
  return bundle;
}

}  // namespace velt_test
