// Float samples to whole numbers of 16, 24 or 32 bits. Below the float's own precision (16 and 24
// bits) each sample gets triangular (TPDF) dither of one step peak to peak before rounding; the noise
// source has a fixed seed, so the same input always gives the same file. Samples beyond full scale
// are clipped and counted.
#pragma once

#include <cstdint>

namespace velt::drive {

class SampleQuantizer {
 public:
  explicit SampleQuantizer(int bits);
  // The sample as a 32-bit whole number with the chosen bits at the top (what sf_writef_int takes).
  std::int32_t quantize(float sample);
  std::uint64_t clipped() const { return clipped_; }

 private:
  double uniform();  // in [-0.5, 0.5)
  int bits_;
  double scale_;
  std::int64_t low_, high_;
  bool dither_;
  std::uint64_t noise_ = 0x9E3779B97F4A7C15ull;
  std::uint64_t clipped_ = 0;
};

}  // namespace velt::drive
