// Any bytes as the contents of a .vstpreset file.
#include <cstdint>
#include <vector>

#include "vst3/vstpreset_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> bytes(data, data + size);
  if (auto state = mosk::vst3host::parse_vstpreset(bytes)) {
    for (const auto& chunk : state->chunks) {
      if (chunk.data.size() > size) __builtin_trap();
    }
  }
  return 0;
}
