// The floor the engine is measured against: plug-ins loaded into this process and called directly,
// chained like the engine chains them (the output of one is the input of the next, by swapping two
// buffers), with denormals flushed as the engine does.
#pragma once

#include <xmmintrin.h>

#include <cstring>
#include <expected>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "adapter.h"
#include "shim.h"

namespace velt::bench {

class DirectChain {
 public:
  static std::expected<DirectChain, std::string> open(const std::vector<std::string>& paths, std::uint32_t rate,
                                                      std::uint32_t max_frames) {
    DirectChain chain;
    for (const std::string& path : paths) {
      auto adapter = mosk::make_adapter(path);
      if (!adapter) return std::unexpected(path + ": " + adapter.error().message);
      if (auto loaded = (*adapter)->load(path, ""); !loaded.ok) return std::unexpected(path + ": " + loaded.error.message);
      auto live = (*adapter)->live_prepare(rate, max_frames);
      if (!live.ok) return std::unexpected(path + ": " + live.error.message);
      chain.adapters_.push_back(std::move(*adapter));
    }
    for (auto* buffer : {&chain.a_, &chain.b_})
      for (auto& channel : *buffer) channel.assign(max_frames, 0.0f);
    return chain;
  }
  DirectChain(DirectChain&&) = default;
  ~DirectChain() {
    for (auto& adapter : adapters_) adapter->live_stop();
  }

  // Real-time: allocates nothing. `frames` up to the max given to open. Returns the time the plug-ins took.
  std::uint64_t process(const float* left, const float* right, float* out_left, float* out_right, std::uint32_t frames) {
    std::memcpy(a_[0].data(), left, frames * sizeof(float));
    std::memcpy(a_[1].data(), right, frames * sizeof(float));
    float* in[2] = {a_[0].data(), a_[1].data()};
    float* out[2] = {b_[0].data(), b_[1].data()};
    const std::uint32_t saved = _mm_getcsr();
    _mm_setcsr(saved | 0x8040);  // flush to zero, denormals are zero
    std::uint64_t t0 = velt_now_ns();
    for (auto& adapter : adapters_) {
      if (adapter->live_process(in, out, frames, nullptr, 0)) std::swap(in[0], out[0]), std::swap(in[1], out[1]);
    }
    std::uint64_t t1 = velt_now_ns();
    _mm_setcsr(saved);
    std::memcpy(out_left, in[0], frames * sizeof(float));
    std::memcpy(out_right, in[1], frames * sizeof(float));
    return t1 - t0;
  }

 private:
  DirectChain() = default;
  std::vector<std::unique_ptr<mosk::PluginAdapter>> adapters_;
  std::vector<float> a_[2], b_[2];
};

}  // namespace velt::bench
