// The adapters' thread checks, in builds that keep them (NDEBUG off: debug and sanitizer builds): a
// main-thread operation on another thread, or live processing on a thread it does not belong to, ends
// the process with a message naming the operation. Release builds compile the checks away.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "adapter.h"
#include "platform/thread_role.h"

namespace {

struct Format {
  const char* name;
  const char* bundle;
};

class ThreadRoles : public testing::TestWithParam<Format> {
 protected:
  void SetUp() override {
#ifdef NDEBUG
    GTEST_SKIP() << "release builds carry no thread checks";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string path = std::string(VELT_TEST_PLUGIN_DIR) + "/" + GetParam().bundle;
    auto made = mosk::make_adapter(path);
    ASSERT_TRUE(made.has_value()) << made.error().message;
    adapter_ = std::move(*made);
    const mosk::LoadStatus status = adapter_->load(path, "");
    ASSERT_TRUE(status.ok) << status.error.message;
    ASSERT_TRUE(adapter_->live_prepare(48000, 64).ok);
  }
  void TearDown() override {
    if (adapter_) adapter_->live_stop();
  }

  // One block of silence through the adapter on the calling thread.
  bool processOnce() {
    std::vector<float> in(64), left(64), right(64);
    const float* inputs[] = {in.data(), in.data()};
    float* outputs[] = {left.data(), right.data()};
    return adapter_->live_process(inputs, outputs, 64, nullptr, 0);
  }

  std::unique_ptr<mosk::PluginAdapter> adapter_;
};

void PrintTo(const Format& f, std::ostream* os) { *os << f.name; }

TEST_P(ThreadRoles, AMainThreadOperationOnAnotherThreadEndsTheProcess) {
  EXPECT_DEATH(std::thread([&] { adapter_->identity(); }).join(), "identity.* not the main thread");
  EXPECT_DEATH(std::thread([&] { (void)adapter_->live_set_parameter("0", 0.5); }).join(),
               "live_set_parameter.* not the main thread");
  EXPECT_DEATH(std::thread([] {
                 const mosk::thread_role::AudioScope audio;
                 mosk::thread_role::expect_main();
               }).join(),
               "not the main thread");
}

TEST_P(ThreadRoles, LiveProcessingBelongsToTheAudioThreadWhileOneExists) {
  EXPECT_TRUE(processOnce()) << "without an audio thread the main thread processes offline";
  bool processed = false;
  std::thread([&] {
    const mosk::thread_role::AudioScope audio;
    processed = processOnce();
  }).join();
  EXPECT_TRUE(processed);

  EXPECT_DEATH(std::thread([&] { processOnce(); }).join(), "live_process.* not the audio thread");
  EXPECT_DEATH(
      {
        const mosk::thread_role::AudioScope elsewhere_audio;  // stands for a running audio thread
        mosk::thread_role::claim_main();
        processOnce();
      },
      "live_process.* not the audio thread");
}

INSTANTIATE_TEST_SUITE_P(EachFormat, ThreadRoles,
                         testing::Values(Format{"clap", "stereo_gain.clap"}, Format{"vst3", "test_effect.vst3"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
