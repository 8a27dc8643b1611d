// Peak and RMS levels over both channels, gathered block by block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace velt::drive {

struct Levels {
  double peak_dbfs;  // -inf for silence
  double rms_dbfs;
};
std::string describe_levels(const Levels& levels);
double db_from_gain(double gain);

class LevelMeter {
 public:
  void add(const float* left, const float* right, std::size_t frames);
  Levels levels() const;

 private:
  double peak_ = 0;
  double sum_of_squares_ = 0;
  std::uint64_t samples_ = 0;
};

}  // namespace velt::drive
