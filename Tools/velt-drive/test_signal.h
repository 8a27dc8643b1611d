// The generated test signal, made one block at a time: three steady tones at a moderate level, with a
// loud burst of noise and tone in the second half of every second. Always the same samples.
#pragma once

#include <cstddef>
#include <cstdint>

namespace velt::drive {

class TestSignal {
 public:
  explicit TestSignal(std::uint32_t rate) : rate_(rate) {}
  // The next `frames` frames.
  void fill(float* left, float* right, std::size_t frames);

 private:
  std::uint32_t rate_;
  std::uint64_t frame_ = 0;
  std::uint32_t noise_ = 0x9E3779B9u;  // xorshift state
};

}  // namespace velt::drive
