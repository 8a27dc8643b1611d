// A VST3 test plug-in of Tests/plugins/vst3 as a test sees it: its bundle path, and its probe (knobs and
// counters), kept reachable by a dlopen handle of the test's own so that the counters survive the
// adapter's unload. The constructor resets the probe to the bundle's defaults.
#pragma once

#include <dlfcn.h>

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "test_probe.h"
#include "vst3/vst3_adapter.h"

namespace velt_test {

inline std::string vst3_test_bundle(const std::string& name) {
  return std::string(VELT_VST3_TEST_PLUGIN_DIR) + "/" + name + ".vst3";
}

class TestPlugin {
 public:
  explicit TestPlugin(const std::string& name)
      : bundle_(vst3_test_bundle(name)),
        handle_(dlopen((bundle_ + "/Contents/x86_64-linux/" + name + ".so").c_str(), RTLD_NOW | RTLD_LOCAL)) {
    if (handle_ == nullptr) {
      ADD_FAILURE() << "cannot open test plug-in " << name << ": " << dlerror();
      return;
    }
    auto probe = reinterpret_cast<VstProbe* (*)()>(dlsym(handle_, "velt_vst3_probe"));
    reset_ = reinterpret_cast<void (*)()>(dlsym(handle_, "velt_vst3_probe_reset"));
    restart_ = reinterpret_cast<std::int32_t (*)(std::int32_t)>(dlsym(handle_, "velt_vst3_restart_component"));
    probe_ = probe ? probe() : nullptr;
    if (reset_) reset_();
  }
  ~TestPlugin() {
    if (handle_ != nullptr) dlclose(handle_);
  }
  TestPlugin(const TestPlugin&) = delete;
  TestPlugin& operator=(const TestPlugin&) = delete;

  const std::string& bundle() const { return bundle_; }
  VstProbe& probe() { return *probe_; }
  // The plug-in calls restartComponent(flags) on the handler the host gave its controller.
  std::int32_t restart_component(std::int32_t flags) { return restart_(flags); }

  // A fresh adapter with this bundle loaded (uid may be empty); fails the test when loading fails.
  std::unique_ptr<mosk::Vst3Adapter> load(const std::string& uid = {}) {
    auto adapter = std::make_unique<mosk::Vst3Adapter>();
    const mosk::LoadStatus status = adapter->load(bundle_, uid);
    EXPECT_TRUE(status.ok) << status.error.message;
    return adapter;
  }

 private:
  std::string bundle_;
  void* handle_ = nullptr;
  VstProbe* probe_ = nullptr;
  void (*reset_)() = nullptr;
  std::int32_t (*restart_)(std::int32_t) = nullptr;
};

}  // namespace velt_test
