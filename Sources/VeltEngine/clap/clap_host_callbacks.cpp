// The host side one plug-in instance sees: the clap_host record, the host extensions it answers and
// what each callback does. The plug-in may call any of these from any thread; callbacks that need the
// main thread only raise a flag, and clap_live_tick serves it there.
#include <cstdio>
#include <cstring>

#include "clap/clap_impl.h"
#include "gui/live_window.h"
#include "text.h"
#include "platform/thread_role.h"

namespace mosk {

namespace {

// ---- core callbacks -----------------------------------------------------------------------------

void host_request_restart(const clap::clap_host* host) {
  if (auto* impl = impl_of(host)) impl->restart_requested.store(true, std::memory_order_release);
}

void host_request_process(const clap::clap_host*) {}

void host_request_callback(const clap::clap_host* host) {
  if (auto* impl = impl_of(host)) impl->callback_requested.store(true, std::memory_order_release);
}

// ---- clap.latency ------------------------------------------------------------------------------

// Plug-ins report a latency change here once they are deactivated (or from on_main_thread); some
// call it without checking that the host offers the extension, so it is always offered. The engine
// learns of the change the same way as of a restart request: through live_latency_changed.
void host_latency_changed(const clap::clap_host* host) {
  if (auto* impl = impl_of(host)) impl->restart_requested.store(true, std::memory_order_release);
}

// ---- clap.thread-check --------------------------------------------------------------------------

bool host_is_main_thread(const clap::clap_host* host) {
  auto* impl = impl_of(host);
  return impl && impl->isMainThread();
}

bool host_is_audio_thread(const clap::clap_host* host) {
  auto* impl = impl_of(host);
  return impl && impl->isAudioThread();
}

// ---- clap.log -----------------------------------------------------------------------------------

const char* severity_name(clap::clap_log_severity severity) {
  switch (severity) {
    case clap::log_debug: return "debug";
    case clap::log_info: return "info";
    case clap::log_warning: return "warning";
    case clap::log_error: return "error";
    case clap::log_fatal: return "fatal";
    default: return "info";
  }
}

void print_log_line(clap::clap_log_severity severity, const char* message) {
  const std::string text = sanitize_utf8(message ? message : "");
  std::fprintf(stderr, "plugin (%s): %s\n", severity_name(severity), text.c_str());
}

void host_log_log(const clap::clap_host* host, clap::clap_log_severity severity, const char* message) {
  auto* impl = impl_of(host);
  // On the audio thread the line waits in a fixed ring for the main tick: no system call there.
  if (impl && impl->isAudioThread()) {
    impl->audio_log.push_RT(severity, message);
    return;
  }
  print_log_line(severity, message);
}

// ---- clap.params --------------------------------------------------------------------------------

void host_params_rescan(const clap::clap_host*, std::uint32_t) {}
void host_params_clear(const clap::clap_host*, clap::clap_id, std::uint32_t) {}
void host_params_request_flush(const clap::clap_host* host) {
  if (auto* impl = impl_of(host)) impl->flush_requested.store(true, std::memory_order_release);
}

// ---- clap.gui ----------------------------------------------------------------------------------

void host_gui_resize_hints_changed(const clap::clap_host*) {}
// Resizes the attached editor's area. The window may only be touched on the main thread: a request
// from another thread is refused, and so is a size the editor area cannot take.
bool host_gui_request_resize(const clap::clap_host* host, std::uint32_t width, std::uint32_t height) {
  auto* impl = impl_of(host);
  if (!impl || !impl->window || !impl->isMainThread() || !gui::content_size_allowed(width, height)) return false;
  gui::live_window_resize_content(impl->window, width, height);
  return true;
}
bool host_gui_request_show(const clap::clap_host*) { return false; }
bool host_gui_request_hide(const clap::clap_host*) { return false; }
void host_gui_closed(const clap::clap_host*, bool) {}

// ---- clap.timer-support and clap.posix-fd-support: main thread only -----------------------------

bool host_register_timer(const clap::clap_host* host, std::uint32_t period_ms, clap::clap_id* timer_id) {
  auto* impl = impl_of(host);
  if (!impl || !impl->isMainThread()) return false;
  return impl->loop_sources.addTimer(impl, period_ms, timer_id);
}

bool host_unregister_timer(const clap::clap_host* host, clap::clap_id timer_id) {
  auto* impl = impl_of(host);
  if (!impl || !impl->isMainThread()) return false;
  return impl->loop_sources.removeTimer(timer_id);
}

bool host_register_fd(const clap::clap_host* host, int fd, clap::clap_posix_fd_flags flags) {
  auto* impl = impl_of(host);
  if (!impl || !impl->isMainThread()) return false;
  return impl->loop_sources.addFd(impl, fd, flags);
}

bool host_modify_fd(const clap::clap_host* host, int fd, clap::clap_posix_fd_flags flags) {
  auto* impl = impl_of(host);
  if (!impl || !impl->isMainThread()) return false;
  return impl->loop_sources.modifyFd(impl, fd, flags);
}

bool host_unregister_fd(const clap::clap_host* host, int fd) {
  auto* impl = impl_of(host);
  if (!impl || !impl->isMainThread()) return false;
  return impl->loop_sources.removeFd(fd);
}

// The tables are shared by every adapter; the record's host_data tells the callbacks apart.
constexpr clap::clap_host_thread_check kThreadCheck = {host_is_main_thread, host_is_audio_thread};
constexpr clap::clap_host_log kLog = {host_log_log};
constexpr clap::clap_host_latency kLatency = {host_latency_changed};
constexpr clap::clap_host_params kParams = {host_params_rescan, host_params_clear, host_params_request_flush};
constexpr clap::clap_host_gui kGui = {host_gui_resize_hints_changed, host_gui_request_resize,
                                      host_gui_request_show, host_gui_request_hide, host_gui_closed};
constexpr clap::clap_host_timer_support kTimerSupport = {host_register_timer, host_unregister_timer};
constexpr clap::clap_host_posix_fd_support kPosixFdSupport = {host_register_fd, host_modify_fd,
                                                              host_unregister_fd};

const void* host_get_extension(const clap::clap_host*, const char* id) {
  if (!id) return nullptr;
  if (std::strcmp(id, clap::ext_thread_check) == 0) return &kThreadCheck;
  if (std::strcmp(id, clap::ext_log) == 0) return &kLog;
  if (std::strcmp(id, clap::ext_params) == 0) return &kParams;
  if (std::strcmp(id, clap::ext_gui) == 0) return &kGui;
  if (std::strcmp(id, clap::ext_latency) == 0) return &kLatency;
  if (std::strcmp(id, clap::ext_timer_support) == 0) return &kTimerSupport;
  if (std::strcmp(id, clap::ext_posix_fd_support) == 0) return &kPosixFdSupport;
  return nullptr;
}

}  // namespace

void fill_host_record(ClapAdapter::Impl& impl) {
  impl.host.clap_version = clap::host_clap_version;
  impl.host.host_data = &impl;
  impl.host.name = "mosk";
  impl.host.vendor = "mosk";
  impl.host.url = "";
  impl.host.version = "0.1.0";
  impl.host.get_extension = host_get_extension;
  impl.host.request_restart = host_request_restart;
  impl.host.request_process = host_request_process;
  impl.host.request_callback = host_request_callback;
}

// Any thread. Inside a live call the audio thread is reported as such, and the main thread while it
// runs stop_processing on the audio thread's behalf.
bool ClapAdapter::Impl::isAudioThread() const {
  return in_audio_call.load(std::memory_order_acquire) &&
         pthread_equal(pthread_self(), audio_thread.load(std::memory_order_relaxed));
}

bool ClapAdapter::Impl::isMainThread() const {
  if (isAudioThread()) return false;
  return pthread_equal(pthread_self(), main_thread);
}

// Main thread.
void clap_live_tick(ClapAdapter::Impl& impl) {
  impl.audio_log.drain([](std::int32_t severity, const char* text) { print_log_line(severity, text); });
  if (!impl.plugin) return;

  if (impl.callback_requested.exchange(false, std::memory_order_acq_rel) && impl.plugin->on_main_thread) {
    impl.plugin->on_main_thread(impl.plugin.get());
  }

  if (!impl.flush_requested.exchange(false, std::memory_order_acq_rel)) return;
  // An active plug-in flushes its parameters inside process; the request is dropped.
  if (impl.live.activated) return;
  auto* params = impl.extension<clap::clap_plugin_params>(clap::ext_params);
  if (!params || !params->flush) return;
  const clap_detail::EventList empty;
  const clap::clap_input_events in = make_input_events(empty);
  params->flush(impl.plugin.get(), &in, discarding_output_events());
}

void ClapAdapter::main_tick() {
  thread_role::expect_main();
  clap_live_tick(*impl_);
}

}  // namespace mosk
