// The host side a plug-in sees: the host record, the extensions it answers, thread checks, log lines,
// and the requests served by the main tick, timers and descriptor watches on the GLib main loop.
#include <glib.h>
#include <unistd.h>

#include <thread>

#include "platform/thread_role.h"
#include "probe_fixture.h"

namespace {

namespace clap = mosk::clap;
using clap_test::ProbeTest;
using clap_test::StereoBlock;

// Runs the default main context until done() holds, for at most a bounded number of dispatches.
template <class Done>
bool run_main_loop_until(Done done) {
  for (int i = 0; i < 2000 && !done(); ++i) g_main_context_iteration(nullptr, TRUE);
  return done();
}

using ClapHost = ProbeTest;

TEST_F(ClapHost, TheHostRecordNamesTheHostAndDeclaresCLAP126) {
  load();
  ASSERT_NE(host(), nullptr);
  EXPECT_EQ(host()->clap_version.major, 1u);
  EXPECT_EQ(host()->clap_version.minor, 2u);
  EXPECT_EQ(host()->clap_version.revision, 6u);
  EXPECT_STREQ(host()->name, "mosk");
  EXPECT_STREQ(host()->vendor, "mosk");
  ASSERT_NE(host()->url, nullptr);
  EXPECT_STREQ(host()->url, "");
  EXPECT_STREQ(host()->version, "0.1.0");
}

TEST_F(ClapHost, AnswersItsOwnExtensionsAndNullForEveryOther) {
  load();
  for (const char* id : {"clap.thread-check", "clap.log", "clap.params", "clap.gui", "clap.latency",
                         "clap.timer-support", "clap.posix-fd-support"}) {
    EXPECT_NE(host()->get_extension(host(), id), nullptr) << id;
  }
  for (const char* id : {"clap.state", "clap.audio-ports", "clap.note-ports", "clap.thread-check.x", ""}) {
    EXPECT_EQ(host()->get_extension(host(), id), nullptr) << id;
  }
  EXPECT_EQ(host()->get_extension(host(), nullptr), nullptr);
}

TEST_F(ClapHost, ThreadChecksTellTheMainTheAudioAndAnyOtherThreadApart) {
  mosk::ClapAdapter& adapter = load();
  auto* check = hostExtension<clap::clap_host_thread_check>(clap::ext_thread_check);
  ASSERT_NE(check, nullptr);
  EXPECT_TRUE(record_->init_saw_main_thread);
  EXPECT_TRUE(check->is_main_thread(host()));
  EXPECT_FALSE(check->is_audio_thread(host()));

  ASSERT_TRUE(adapter.live_prepare(48000, 64).ok);
  StereoBlock block(64);
  std::thread audio([&] {
    const mosk::thread_role::AudioScope audio_role;
    EXPECT_TRUE(block.process(adapter, 64));
  });
  audio.join();
  EXPECT_TRUE(record_->process_saw_audio_thread);
  EXPECT_FALSE(record_->process_saw_main_thread);

  bool other_main = true;
  bool other_audio = true;
  std::thread other([&] {
    other_main = check->is_main_thread(host());
    other_audio = check->is_audio_thread(host());
  });
  other.join();
  EXPECT_FALSE(other_main);
  EXPECT_FALSE(other_audio);
  // Between live calls the main thread is the main thread again.
  EXPECT_TRUE(check->is_main_thread(host()));
  EXPECT_FALSE(check->is_audio_thread(host()));

  adapter.live_stop();
  EXPECT_EQ(record_->stop_processing_calls, 1);
  EXPECT_TRUE(record_->stop_saw_audio_thread);
  EXPECT_FALSE(record_->stop_saw_main_thread);
  EXPECT_TRUE(check->is_main_thread(host()));
}

TEST_F(ClapHost, LogLinesGoToStandardErrorWithTheSeverityName) {
  load();
  auto* log = hostExtension<clap::clap_host_log>(clap::ext_log);
  ASSERT_NE(log, nullptr);
  struct Case {
    clap::clap_log_severity severity;
    const char* message;
    std::string line;
  };
  for (const Case& c : {Case{0, "zero", "plugin (debug): zero\n"}, Case{1, "one", "plugin (info): one\n"},
                        Case{2, "two", "plugin (warning): two\n"}, Case{3, nullptr, "plugin (error): \n"},
                        Case{4, "four", "plugin (fatal): four\n"}, Case{5, "five", "plugin (info): five\n"},
                        Case{6, "six", "plugin (info): six\n"}, Case{-1, "minus", "plugin (info): minus\n"},
                        Case{1, "bad\xC0text", "plugin (info): bad\xEF\xBF\xBDtext\n"}}) {
    testing::internal::CaptureStderr();
    log->log(host(), c.severity, c.message);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
  }
}

TEST_F(ClapHost, LogLinesFromTheAudioThreadWaitForTheMainTick) {
  mosk::ClapAdapter& adapter = load();
  record_->log_in_process = true;
  ASSERT_TRUE(adapter.live_prepare(48000, 64).ok);
  StereoBlock block(64);
  testing::internal::CaptureStderr();
  ASSERT_TRUE(block.process(adapter, 64));
  ASSERT_TRUE(block.process(adapter, 64));
  const std::string during_processing = testing::internal::GetCapturedStderr();
  testing::internal::CaptureStderr();
  adapter.main_tick();
  const std::string at_tick = testing::internal::GetCapturedStderr();
  EXPECT_EQ(during_processing, "");
  EXPECT_EQ(at_tick, "plugin (warning): from the audio thread\nplugin (warning): from the audio thread\n");
  adapter.live_stop();
}

TEST_F(ClapHost, CallbackRequestsFromTheAudioThreadLeadToOneMainThreadCallAtTheNextTick) {
  mosk::ClapAdapter& adapter = load();
  record_->request_callback_in_process = true;
  ASSERT_TRUE(adapter.live_prepare(48000, 64).ok);
  StereoBlock block(64);
  std::thread audio([&] {
    const mosk::thread_role::AudioScope audio_role;
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(block.process(adapter, 64));
  });
  audio.join();
  EXPECT_EQ(record_->on_main_thread_calls, 0);
  adapter.main_tick();
  EXPECT_EQ(record_->on_main_thread_calls, 1);
  EXPECT_TRUE(record_->on_main_thread_saw_main_thread);
  adapter.main_tick();
  EXPECT_EQ(record_->on_main_thread_calls, 1);
  adapter.live_stop();
}

TEST_F(ClapHost, FlushRequestsAreDroppedWhileActiveAndServedWithNoEventsWhenInactive) {
  mosk::ClapAdapter& adapter = load();
  auto* params = hostExtension<clap::clap_host_params>(clap::ext_params);
  ASSERT_NE(params, nullptr);

  ASSERT_TRUE(adapter.live_prepare(48000, 64).ok);
  params->request_flush(host());
  adapter.main_tick();
  EXPECT_EQ(record_->flush_calls, 0);
  adapter.live_stop();
  adapter.main_tick();  // the request was consumed while active
  EXPECT_EQ(record_->flush_calls, 0);

  // A parameter change reached the inactive plug-in through its own flush; the requested flush
  // carries no events.
  ASSERT_FALSE(adapter.live_set_parameter("7", 0.5).has_value());
  EXPECT_EQ(record_->flush_calls, 1);
  params->request_flush(host());
  params->request_flush(host());
  adapter.main_tick();
  EXPECT_EQ(record_->flush_calls, 2);
  EXPECT_EQ(record_->flush_event_count, 0u);
  EXPECT_TRUE(record_->flush_saw_main_thread);
}

TEST_F(ClapHost, EditorRequestsAreRefusedWithoutAWindow) {
  load();
  auto* gui = hostExtension<clap::clap_host_gui>(clap::ext_gui);
  ASSERT_NE(gui, nullptr);
  EXPECT_FALSE(gui->request_resize(host(), 300, 200));
  EXPECT_FALSE(gui->request_show(host()));
  EXPECT_FALSE(gui->request_hide(host()));
  gui->resize_hints_changed(host());
  gui->closed(host(), true);
}

TEST_F(ClapHost, TimersRunOnTheMainLoopUntilUnregistered) {
  load();
  auto* timers = hostExtension<clap::clap_host_timer_support>(clap::ext_timer_support);
  ASSERT_NE(timers, nullptr);
  clap::clap_id first = clap::invalid_id;
  clap::clap_id second = clap::invalid_id;
  ASSERT_TRUE(timers->register_timer(host(), 1, &first));
  ASSERT_TRUE(timers->register_timer(host(), 1, &second));
  EXPECT_NE(first, second);
  ASSERT_TRUE(run_main_loop_until([&] { return record_->timer_calls >= 3; }));
  EXPECT_TRUE(record_->last_timer_id == first || record_->last_timer_id == second);

  EXPECT_TRUE(timers->unregister_timer(host(), first));
  EXPECT_FALSE(timers->unregister_timer(host(), first));
  EXPECT_TRUE(timers->unregister_timer(host(), second));
  const int calls = record_->timer_calls;
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  EXPECT_EQ(record_->timer_calls, calls);

  bool registered_elsewhere = true;
  std::thread other([&] {
    clap::clap_id id = 0;
    registered_elsewhere = timers->register_timer(host(), 1, &id);
  });
  other.join();
  EXPECT_FALSE(registered_elsewhere);
}

TEST_F(ClapHost, UnloadingRemovesTheTimersThePluginLeftRegistered) {
  load();
  auto* timers = hostExtension<clap::clap_host_timer_support>(clap::ext_timer_support);
  clap::clap_id id = 0;
  ASSERT_TRUE(timers->register_timer(host(), 1, &id));
  adapter_.reset();
  usleep(3000);
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  EXPECT_EQ(record_->timer_calls, 0);
}

TEST_F(ClapHost, DescriptorWatchesReportReadinessOnTheMainLoop) {
  load();
  auto* fds = hostExtension<clap::clap_host_posix_fd_support>(clap::ext_posix_fd_support);
  ASSERT_NE(fds, nullptr);
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);

  ASSERT_TRUE(fds->register_fd(host(), pipe_fds[0], clap::posix_fd_read));
  EXPECT_FALSE(fds->register_fd(host(), pipe_fds[0], clap::posix_fd_read));
  ASSERT_EQ(write(pipe_fds[1], "x", 1), 1);
  ASSERT_TRUE(run_main_loop_until([&] { return record_->fd_calls >= 1; }));
  EXPECT_EQ(record_->last_fd, pipe_fds[0]);
  EXPECT_TRUE(record_->last_fd_flags & clap::posix_fd_read);

  ASSERT_TRUE(fds->modify_fd(host(), pipe_fds[0], clap::posix_fd_error));
  EXPECT_TRUE(fds->unregister_fd(host(), pipe_fds[0]));
  EXPECT_FALSE(fds->unregister_fd(host(), pipe_fds[0]));
  EXPECT_FALSE(fds->modify_fd(host(), pipe_fds[0], clap::posix_fd_read));
  const int calls = record_->fd_calls;
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  EXPECT_EQ(record_->fd_calls, calls);
  close(pipe_fds[0]);
  close(pipe_fds[1]);
}

}  // namespace
