// Helpers shared by the CLAP adapter tests: where the built test plug-ins live, and a stereo block of
// audio that owns its channels.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "adapter.h"
#include "clap/clap_adapter.h"

namespace clap_test {

inline std::string test_plugin(const std::string& file) { return std::string(VELT_TEST_PLUGIN_DIR) + "/" + file; }

inline std::string zam_plugin(const std::string& name) {
  return std::string(VELT_TRIXIE_ROOT) + "/usr/lib/clap/" + name + ".clap";
}

// Keeps a test plug-in's module mapped for the whole test, so the test can call the functions it
// exports (its records) before, during and after an adapter uses it. dlopen of the same path hands
// the adapter this very module.
class ResidentModule {
 public:
  explicit ResidentModule(const std::string& path) : handle_(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {}
  ~ResidentModule() {
    if (handle_) dlclose(handle_);
  }
  ResidentModule(const ResidentModule&) = delete;
  ResidentModule& operator=(const ResidentModule&) = delete;

  template <class Function>
  Function* function(const char* name) const {
    return handle_ ? reinterpret_cast<Function*>(dlsym(handle_, name)) : nullptr;
  }

 private:
  void* handle_;
};

// A loaded adapter, or a test failure naming the load message.
inline std::unique_ptr<mosk::ClapAdapter> loaded(const std::string& path, const std::string& uid = {}) {
  auto adapter = std::make_unique<mosk::ClapAdapter>();
  const mosk::LoadStatus status = adapter->load(path, uid);
  if (!status.ok) {
    ADD_FAILURE() << "load " << path << " [" << uid << "]: " << status.error.message;
    return nullptr;
  }
  return adapter;
}

// Two channels of input and output with the pointer tables live_process takes.
struct StereoBlock {
  explicit StereoBlock(std::size_t frames) : in(2, std::vector<float>(frames)), out(2, std::vector<float>(frames)) {
    for (int c = 0; c < 2; ++c) {
      in_ptrs[c] = in[c].data();
      out_ptrs[c] = out[c].data();
    }
  }
  void fill(float value) {
    for (auto& channel : in) std::fill(channel.begin(), channel.end(), value);
  }
  bool process(mosk::PluginAdapter& adapter, std::uint32_t frames, const mosk::LiveMidiEvent* events = nullptr,
               std::uint32_t event_count = 0) {
    return adapter.live_process(in_ptrs.data(), out_ptrs.data(), frames, events, event_count);
  }
  std::vector<std::vector<float>> in;
  std::vector<std::vector<float>> out;
  std::array<const float*, 2> in_ptrs{};
  std::array<float*, 2> out_ptrs{};
};

}  // namespace clap_test
