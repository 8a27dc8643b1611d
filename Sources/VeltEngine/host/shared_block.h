// The engine's mapping of the shared audio block that the app creates. Mapping checks the header;
// the object owns the mapping and unmaps it when it goes away.
//
// Main thread creates and destroys it; the audio thread reads and writes the block through base()
// while the engine is prepared.
#pragma once

#include <cstdint>
#include <expected>
#include <string>

#include "block_layout.h"

namespace velt::engine {

class SharedBlockMapping {
 public:
  // Opens the named POSIX shared-memory object (read-write, no creation), maps the whole block and
  // checks magic and version. On failure nothing stays mapped or open; the error is the message of
  // the "prepare" error event.
  static std::expected<SharedBlockMapping, std::string> map(const std::string& name);

  SharedBlockMapping(SharedBlockMapping&& other) noexcept;
  SharedBlockMapping& operator=(SharedBlockMapping&& other) noexcept;
  ~SharedBlockMapping();

  std::uint8_t* base() const { return base_; }

 private:
  explicit SharedBlockMapping(std::uint8_t* base) : base_(base) {}
  void unmap();
  std::uint8_t* base_ = nullptr;
};

// Real-time: typed views of the block's words.
inline std::uint64_t* state_word(std::uint8_t* block) {
  return reinterpret_cast<std::uint64_t*>(block + velt::block::kStateOffset);
}
inline std::uint64_t* block_u64(std::uint8_t* block, std::size_t offset) {
  return reinterpret_cast<std::uint64_t*>(block + offset);
}
inline std::uint32_t* block_u32(std::uint8_t* block, std::size_t offset) {
  return reinterpret_cast<std::uint32_t*>(block + offset);
}
inline std::uint64_t* metrics(std::uint8_t* block) {
  return reinterpret_cast<std::uint64_t*>(block + velt::block::kMetricsOffset);
}
inline float* input_channel(std::uint8_t* block, std::uint32_t source, std::uint32_t channel) {
  return reinterpret_cast<float*>(block + velt::block::input_offset(source, channel));
}
inline float* output_channel(std::uint8_t* block, std::uint32_t channel) {
  return reinterpret_cast<float*>(block + velt::block::output_offset(channel));
}

}  // namespace velt::engine
