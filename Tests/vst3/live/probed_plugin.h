// A VST3 test plug-in of Tests/plugins/vst3 behind a Vst3Adapter, with its probe at hand: the fixture
// keeps the module resident with its own handle, resets the probe to the bundle's defaults, lets the
// test set knobs before loading, and reads what the plug-in saw afterwards.
#pragma once

#include <dlfcn.h>

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "test_probe.h"
#include "vst3/vst3_adapter.h"

namespace velt_live_test {

inline std::string test_bundle(const std::string& name) {
  return std::string(VELT_VST3_TEST_PLUGIN_DIR) + "/" + name + ".vst3";
}

class ProbedPlugin {
 public:
  explicit ProbedPlugin(const std::string& name) : path_(test_bundle(name)) {
    const std::string so = path_ + "/Contents/x86_64-linux/" + name + ".so";
    module_ = dlopen(so.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module_ == nullptr) return;
    auto probe_fn = reinterpret_cast<velt_test::VstProbe* (*)()>(dlsym(module_, "velt_vst3_probe"));
    reset_ = reinterpret_cast<void (*)()>(dlsym(module_, "velt_vst3_probe_reset"));
    restart_ = reinterpret_cast<std::int32_t (*)(std::int32_t)>(dlsym(module_, "velt_vst3_restart_component"));
    if (probe_fn == nullptr || reset_ == nullptr) return;
    probe_ = probe_fn();
    reset_();
  }
  ~ProbedPlugin() {
    adapter.reset();
    if (module_ != nullptr) dlclose(module_);
  }
  ProbedPlugin(const ProbedPlugin&) = delete;
  ProbedPlugin& operator=(const ProbedPlugin&) = delete;

  bool resident() const { return probe_ != nullptr; }
  velt_test::VstProbe& probe() { return *probe_; }

  // Makes the adapter and loads the bundle's only effect with the knobs set so far.
  ::testing::AssertionResult load() {
    adapter = std::make_unique<mosk::Vst3Adapter>();
    const mosk::LoadStatus status = adapter->load(path_, "");
    if (!status.ok) return ::testing::AssertionFailure() << status.error.message;
    return ::testing::AssertionSuccess();
  }

  // What a plug-in's restartComponent(flags) call through its component handler gives.
  std::int32_t restart_component(std::int32_t flags) { return restart_(flags); }

  std::unique_ptr<mosk::Vst3Adapter> adapter;

 private:
  std::string path_;
  void* module_ = nullptr;
  velt_test::VstProbe* probe_ = nullptr;
  void (*reset_)() = nullptr;
  std::int32_t (*restart_)(std::int32_t) = nullptr;
};

// Stereo blocks for live_process: input channels hold a ramp, outputs start as NaN.
struct StereoBlock {
  explicit StereoBlock(std::uint32_t frames) : frames(frames), left(frames), right(frames), out_left(frames),
                                               out_right(frames) {
    for (std::uint32_t i = 0; i < frames; ++i) {
      left[i] = static_cast<float>(i) / static_cast<float>(frames);
      right[i] = -left[i];
    }
  }
  const float* const* inputs() {
    in_ptrs[0] = left.data();
    in_ptrs[1] = right.data();
    return in_ptrs;
  }
  float* const* outputs() {
    out_ptrs[0] = out_left.data();
    out_ptrs[1] = out_right.data();
    return out_ptrs;
  }
  std::uint32_t frames;
  std::vector<float> left, right, out_left, out_right;
  const float* in_ptrs[2] = {};
  float* out_ptrs[2] = {};
};

}  // namespace velt_live_test
