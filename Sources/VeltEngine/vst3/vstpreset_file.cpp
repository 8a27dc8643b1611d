#include "vst3/vstpreset_file.h"

#include <cstring>

#include "bounded_file.h"

namespace mosk::vst3host {

namespace {

constexpr std::uint64_t kHeaderSize = 48;
constexpr std::uint64_t kListOffsetAt = 40;
constexpr std::uint64_t kEntrySize = 20;

Error not_a_preset() { return make_error(ExitCode::PLUGIN_STATE_FAILED, "The preset file is not a VST3 preset."); }

std::uint64_t read_u64(const std::uint8_t* p) {
  std::uint64_t value = 0;
  for (int i = 7; i >= 0; --i) value = (value << 8) | p[i];
  return value;
}

std::int32_t read_i32(const std::uint8_t* p) {
  const std::uint32_t value = static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
                              static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
  return static_cast<std::int32_t>(value);
}

bool tag_is(const std::uint8_t* p, const char* tag) { return std::memcmp(p, tag, 4) == 0; }

}  // namespace

std::expected<OpaqueState, Error> parse_vstpreset(const std::vector<std::uint8_t>& bytes) {
  const std::uint64_t size = bytes.size();
  if (size < kHeaderSize || !tag_is(bytes.data(), "VST3")) return std::unexpected(not_a_preset());
  // Every bound below is written as "value <= size - something" with something <= size already known,
  // so no sum can wrap around however large the stored offsets are.
  const std::uint64_t list = read_u64(bytes.data() + kListOffsetAt);
  if (list > size - 8 || !tag_is(bytes.data() + list, "List")) return std::unexpected(not_a_preset());
  const std::int32_t count = read_i32(bytes.data() + list + 4);

  OpaqueState state;
  const std::uint64_t entries_start = list + 8;  // <= size
  for (std::int32_t i = 0; i < count; ++i) {
    const std::uint64_t entry_end = kEntrySize * (static_cast<std::uint64_t>(i) + 1);  // < 2^36, no wrap
    if (entry_end > size - entries_start) return std::unexpected(not_a_preset());
    const std::uint8_t* entry = bytes.data() + entries_start + kEntrySize * static_cast<std::uint64_t>(i);
    const std::uint64_t offset = read_u64(entry + 4);
    const std::uint64_t length = read_u64(entry + 12);
    if (offset > size || length > size - offset) return std::unexpected(not_a_preset());
    const char* id = tag_is(entry, "Comp") ? "vst3-component" : tag_is(entry, "Cont") ? "vst3-controller" : nullptr;
    if (id == nullptr) continue;
    const auto first = bytes.begin() + static_cast<std::ptrdiff_t>(offset);
    state.chunks.push_back({id, std::vector<std::uint8_t>(first, first + static_cast<std::ptrdiff_t>(length))});
  }
  return state;
}

std::expected<std::vector<std::uint8_t>, Error> read_preset_file(const std::string& path) {
  // A FIFO, a device or a folder is refused without blocking, and a file larger than any preset is
  // not read into memory; the reason goes into the hint.
  auto bytes = velt::read_bounded_file(path, velt::kStateFileCap);
  if (!bytes) return std::unexpected(make_error(ExitCode::PLUGIN_STATE_FAILED, "Cannot read the preset file.", bytes.error()));
  return std::vector<std::uint8_t>(bytes->begin(), bytes->end());
}

}  // namespace mosk::vst3host
