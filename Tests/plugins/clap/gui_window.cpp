// Plug-ins with a real X11 editor: their own connection to the X server and a coloured window made a
// child of the window the host hands over, the way real plug-in GUIs embed. The editor is resizable in
// steps of 10 px down to 300 x 200 (adjust_size), follows set_size, and names its window with what the host asked of it
// ("size 400x300 set_size 0 adjust 0 requests 0/0"), so a test reads the calls off the screen.
//
// Variants, one plug-in id each: the plain editor; one that asks to grow to 560 x 420 once it is shown
// (request_resize from its main-thread callback) and then for sizes no window can have (0 x 0, one of
// 100000 px); one that asks for 560 x 420 inside show and then keeps the main thread busy for 800 ms,
// as big toolkits do while they build their view; one whose timer, every 5 ms, takes 20 ms; one that
// speaks XEmbed (../xembed_client.h): it never maps its window itself and reads what the host tells it
// from its connection's descriptor; and one per gui or main-loop call that throws a C++ exception out of
// that call.
#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>

#include "../xembed_client.h"
#include "simple_effects.h"

namespace {

using namespace testclap;

constexpr std::uint32_t kMinWidth = 300;
constexpr std::uint32_t kMinHeight = 200;

enum class Throw { kNowhere, kApi, kCreate, kGetSize, kSetParent, kShow, kCanResize, kHide, kDestroy,
                   kAdjustSize, kSetSize, kMainThread, kTimer };

enum class Growth { kNone, kFromMainThread, kInBusyShow };

enum class Habit { kPlain, kSlowTimer, kXEmbed };

template <Throw throwing, Growth growth = Growth::kNone, Habit habit = Habit::kPlain>
class GuiWindow final : public PassThrough {
 public:
  using PassThrough::PassThrough;

  const void* extension(const char* id) override {
    if (std::strcmp(id, ext_gui) == 0) return &kGui;
    if (std::strcmp(id, ext_timer_support) == 0) return &kTimer;
    if (std::strcmp(id, ext_posix_fd_support) == 0) return &kFd;
    return PassThrough::extension(id);
  }

  void onMainThread() override {
    maybeThrow(Throw::kMainThread);
    if (growth != Growth::kFromMainThread || grown_) return;
    grown_ = true;
    const auto* gui = hostExtension<clap_host_gui>(ext_gui);
    if (!gui) return;
    // A size the host grants, then two no window can have.
    const std::uint32_t asked[][2] = {{560, 420}, {0, 0}, {100000, 300}};
    for (const auto& size : asked) {
      ++requests_;
      if (!gui->request_resize(host_, size[0], size[1])) continue;
      ++granted_;
      resizeTo(size[0], size[1]);
    }
    describe();
  }

 private:
  static GuiWindow* me(const clap_plugin* p) { return static_cast<GuiWindow*>(self(p)); }
  static void maybeThrow(Throw call) {
    if (call == throwing) throw std::runtime_error("gui call thrown");
  }

  void resizeTo(std::uint32_t width, std::uint32_t height) {
    width_ = width;
    height_ = height;
    if (window_ != 0) XResizeWindow(display_, window_, width, height);
  }
  // Names the window with the calls so far and sends everything to the server.
  void describe() {
    if (window_ == 0) return;
    const std::string name = "size " + std::to_string(width_) + "x" + std::to_string(height_) + " set_size " +
                             std::to_string(set_size_calls_) + " adjust " + std::to_string(adjust_calls_) +
                             " requests " + std::to_string(granted_) + "/" + std::to_string(requests_);
    XStoreName(display_, window_, (habit == Habit::kXEmbed ? name + xembed_.summary() : name).c_str());
    XFlush(display_);
  }

  static bool apiSupported(const clap_plugin*, const char* api, bool floating) {
    maybeThrow(Throw::kApi);
    return !floating && std::strcmp(api, window_api_x11) == 0;
  }
  static bool create(const clap_plugin* p, const char*, bool) {
    maybeThrow(Throw::kCreate);
    GuiWindow* plugin = me(p);
    plugin->display_ = XOpenDisplay(nullptr);
    if (plugin->display_ == nullptr) return false;
    if (throwing == Throw::kTimer || habit == Habit::kSlowTimer) {
      const auto* timers = plugin->template hostExtension<clap_host_timer_support>(ext_timer_support);
      if (timers) timers->register_timer(plugin->host_, habit == Habit::kSlowTimer ? 5 : 20, &plugin->timer_);
    }
    if (habit == Habit::kXEmbed) {
      const auto* fds = plugin->template hostExtension<clap_host_posix_fd_support>(ext_posix_fd_support);
      if (fds) fds->register_fd(plugin->host_, ConnectionNumber(plugin->display_), posix_fd_read);
    }
    return true;
  }
  static void destroy(const clap_plugin* p) {
    GuiWindow* plugin = me(p);
    if (plugin->timer_ != invalid_id) {
      const auto* timers = plugin->template hostExtension<clap_host_timer_support>(ext_timer_support);
      if (timers) timers->unregister_timer(plugin->host_, plugin->timer_);
      plugin->timer_ = invalid_id;
    }
    if (habit == Habit::kXEmbed && plugin->display_ != nullptr) {
      const auto* fds = plugin->template hostExtension<clap_host_posix_fd_support>(ext_posix_fd_support);
      if (fds) fds->unregister_fd(plugin->host_, ConnectionNumber(plugin->display_));
    }
    if (plugin->window_ != 0) XDestroyWindow(plugin->display_, plugin->window_);
    if (plugin->display_ != nullptr) XCloseDisplay(plugin->display_);
    plugin->window_ = 0;
    plugin->display_ = nullptr;
    maybeThrow(Throw::kDestroy);
  }
  static bool getSize(const clap_plugin* p, std::uint32_t* width, std::uint32_t* height) {
    maybeThrow(Throw::kGetSize);
    *width = me(p)->width_;
    *height = me(p)->height_;
    return true;
  }
  static bool canResize(const clap_plugin*) {
    maybeThrow(Throw::kCanResize);
    return true;
  }
  static bool adjustSize(const clap_plugin* p, std::uint32_t* width, std::uint32_t* height) {
    ++me(p)->adjust_calls_;
    me(p)->describe();
    maybeThrow(Throw::kAdjustSize);
    *width = std::max<std::uint32_t>(*width - *width % 10, kMinWidth);
    *height = std::max<std::uint32_t>(*height - *height % 10, kMinHeight);
    return true;
  }
  static bool setSize(const clap_plugin* p, std::uint32_t width, std::uint32_t height) {
    GuiWindow* plugin = me(p);
    ++plugin->set_size_calls_;
    plugin->describe();
    maybeThrow(Throw::kSetSize);
    plugin->resizeTo(width, height);
    plugin->describe();
    return true;
  }
  static bool setParent(const clap_plugin* p, const clap_window* parent) {
    maybeThrow(Throw::kSetParent);
    GuiWindow* plugin = me(p);
    if (plugin->display_ == nullptr || plugin->window_ != 0 || parent->x11 == 0) return false;
    plugin->window_ = XCreateSimpleWindow(plugin->display_, parent->x11, 0, 0, plugin->width_, plugin->height_, 0, 0,
                                          0x3366cc);
    if (habit == Habit::kXEmbed) velt_test::XEmbedClient::ask_to_be_mapped(plugin->display_, plugin->window_);
    plugin->describe();
    return true;
  }
  static bool show(const clap_plugin* p) {
    GuiWindow* plugin = me(p);
    if (habit != Habit::kXEmbed) XMapWindow(plugin->display_, plugin->window_);  // else its embedder maps it
    XFlush(plugin->display_);
    if (growth == Growth::kFromMainThread || throwing == Throw::kMainThread)
      plugin->host_->request_callback(plugin->host_);
    if (growth == Growth::kInBusyShow) {
      const auto* gui = plugin->template hostExtension<clap_host_gui>(ext_gui);
      ++plugin->requests_;
      if (gui && gui->request_resize(plugin->host_, 560, 420)) {
        ++plugin->granted_;
        plugin->resizeTo(560, 420);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(800));
      plugin->describe();
    }
    maybeThrow(Throw::kShow);
    return true;
  }
  static bool hide(const clap_plugin* p) {
    XUnmapWindow(me(p)->display_, me(p)->window_);
    XFlush(me(p)->display_);
    maybeThrow(Throw::kHide);
    return true;
  }
  static void onTimer(const clap_plugin*, clap_id) {
    maybeThrow(Throw::kTimer);
    // Redrawing takes it longer than its timer's interval, as a software-rendered editor may.
    if (habit == Habit::kSlowTimer) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }

  static constexpr clap_plugin_gui kGui = {apiSupported, nullptr, create,    destroy, nullptr, getSize, canResize, nullptr,
                                           adjustSize,   setSize, setParent, nullptr, nullptr, show,    hide};
  static void onFd(const clap_plugin* p, int, clap_posix_fd_flags) {
    GuiWindow* plugin = me(p);
    if (plugin->display_ != nullptr && plugin->xembed_.read_events(plugin->display_)) plugin->describe();
  }

  static constexpr clap_plugin_timer_support kTimer = {onTimer};
  static constexpr clap_plugin_posix_fd_support kFd = {onFd};

  Display* display_ = nullptr;
  Window window_ = 0;
  std::uint32_t width_ = 400;
  std::uint32_t height_ = 300;
  int set_size_calls_ = 0;
  int adjust_calls_ = 0;
  int requests_ = 0;
  int granted_ = 0;
  bool grown_ = false;
  clap_id timer_ = invalid_id;
  velt_test::XEmbedClient xembed_;
};

constexpr const char* kFeatures[] = {"audio-effect", nullptr};

#define GUI_WINDOW(name, id) constexpr clap_plugin_descriptor name = descriptor(id, #name, kFeatures);
GUI_WINDOW(kPlain, "velt.test.window")
GUI_WINDOW(kGrows, "velt.test.window.grows")
GUI_WINDOW(kGrowsInBusyShow, "velt.test.window.grows.busy")
GUI_WINDOW(kSlowTimer, "velt.test.window.slow_timer")
GUI_WINDOW(kXEmbed, "velt.test.window.xembed")
GUI_WINDOW(kThrowsApi, "velt.test.window.throws.api")
GUI_WINDOW(kThrowsCreate, "velt.test.window.throws.create")
GUI_WINDOW(kThrowsGetSize, "velt.test.window.throws.get_size")
GUI_WINDOW(kThrowsSetParent, "velt.test.window.throws.set_parent")
GUI_WINDOW(kThrowsShow, "velt.test.window.throws.show")
GUI_WINDOW(kThrowsCanResize, "velt.test.window.throws.can_resize")
GUI_WINDOW(kThrowsHide, "velt.test.window.throws.hide")
GUI_WINDOW(kThrowsDestroy, "velt.test.window.throws.destroy")
GUI_WINDOW(kThrowsAdjustSize, "velt.test.window.throws.adjust_size")
GUI_WINDOW(kThrowsSetSize, "velt.test.window.throws.set_size")
GUI_WINDOW(kThrowsMainThread, "velt.test.window.throws.on_main_thread")
GUI_WINDOW(kThrowsTimer, "velt.test.window.throws.on_timer")
#undef GUI_WINDOW

}  // namespace

VELT_TEST_CLAP_ENTRY({&kPlain, make<GuiWindow<Throw::kNowhere>>}, {&kGrows, make<GuiWindow<Throw::kNowhere, Growth::kFromMainThread>>},
                     {&kGrowsInBusyShow, make<GuiWindow<Throw::kNowhere, Growth::kInBusyShow>>},
                     {&kSlowTimer, make<GuiWindow<Throw::kNowhere, Growth::kNone, Habit::kSlowTimer>>},
                     {&kXEmbed, make<GuiWindow<Throw::kNowhere, Growth::kNone, Habit::kXEmbed>>},
                     {&kThrowsApi, make<GuiWindow<Throw::kApi>>}, {&kThrowsCreate, make<GuiWindow<Throw::kCreate>>},
                     {&kThrowsGetSize, make<GuiWindow<Throw::kGetSize>>},
                     {&kThrowsSetParent, make<GuiWindow<Throw::kSetParent>>},
                     {&kThrowsShow, make<GuiWindow<Throw::kShow>>},
                     {&kThrowsCanResize, make<GuiWindow<Throw::kCanResize>>},
                     {&kThrowsHide, make<GuiWindow<Throw::kHide>>}, {&kThrowsDestroy, make<GuiWindow<Throw::kDestroy>>},
                     {&kThrowsAdjustSize, make<GuiWindow<Throw::kAdjustSize>>},
                     {&kThrowsSetSize, make<GuiWindow<Throw::kSetSize>>},
                     {&kThrowsMainThread, make<GuiWindow<Throw::kMainThread>>},
                     {&kThrowsTimer, make<GuiWindow<Throw::kTimer>>});
