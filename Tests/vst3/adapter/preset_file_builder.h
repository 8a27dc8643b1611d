// Builds .vstpreset files for tests: header, chunk data, then the chunk list at the end.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace velt_test {

struct PresetChunk {
  std::string id;  // four characters
  std::vector<std::uint8_t> data;
};

inline void put_u64(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint64_t value) {
  for (int i = 0; i < 8; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

inline void put_i32(std::vector<std::uint8_t>& bytes, std::size_t at, std::int32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) >> (8 * i));
}

// Offsets of the fields a test may want to damage.
struct PresetLayout {
  std::size_t list = 0;                  // offset of "List"
  std::size_t entry(int i) const { return list + 8 + 20 * static_cast<std::size_t>(i); }
};

inline std::vector<std::uint8_t> preset_file(const std::vector<PresetChunk>& chunks, PresetLayout* layout = nullptr) {
  std::vector<std::uint8_t> bytes(48, 0);
  std::memcpy(bytes.data(), "VST3", 4);
  put_i32(bytes, 4, 1);
  const char* class_id = "7E570001000000000000000000000001";
  std::memcpy(bytes.data() + 8, class_id, 32);
  std::vector<std::pair<std::uint64_t, std::uint64_t>> placed;
  for (const PresetChunk& chunk : chunks) {
    placed.emplace_back(bytes.size(), chunk.data.size());
    bytes.insert(bytes.end(), chunk.data.begin(), chunk.data.end());
  }
  const std::size_t list = bytes.size();
  put_u64(bytes, 40, list);
  bytes.resize(list + 8 + 20 * chunks.size());
  std::memcpy(bytes.data() + list, "List", 4);
  put_i32(bytes, list + 4, static_cast<std::int32_t>(chunks.size()));
  for (std::size_t i = 0; i < chunks.size(); ++i) {
    const std::size_t entry = list + 8 + 20 * i;
    std::memcpy(bytes.data() + entry, chunks[i].id.data(), 4);
    put_u64(bytes, entry + 4, placed[i].first);
    put_u64(bytes, entry + 12, placed[i].second);
  }
  if (layout != nullptr) layout->list = list;
  return bytes;
}

}  // namespace velt_test
