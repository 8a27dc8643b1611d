#include "sample_quantizer.h"

#include <cmath>

namespace velt::drive {

SampleQuantizer::SampleQuantizer(int bits)
    : bits_(bits),
      scale_(std::ldexp(1.0, bits - 1)),
      low_(-(std::int64_t{1} << (bits - 1))),
      high_((std::int64_t{1} << (bits - 1)) - 1),
      dither_(bits < 32) {}

double SampleQuantizer::uniform() {
  noise_ ^= noise_ << 13;
  noise_ ^= noise_ >> 7;
  noise_ ^= noise_ << 17;
  return static_cast<double>(noise_ >> 11) * 0x1.0p-53 - 0.5;
}

std::int32_t SampleQuantizer::quantize(float sample) {
  double scaled = static_cast<double>(sample) * scale_;
  if (dither_) scaled += uniform() + uniform();
  auto value = static_cast<std::int64_t>(std::llround(scaled));
  if (value < low_ || value > high_) {
    ++clipped_;
    value = value < low_ ? low_ : high_;
  }
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(value) << (32 - bits_));
}

}  // namespace velt::drive
