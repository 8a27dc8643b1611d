// Reading the .vstpreset file format: a 48-byte header ("VST3", version, class id, chunk-list offset)
// and a chunk list ("List", count, 20-byte entries of id, offset and size; little-endian). Stateless.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "adapter.h"
#include "error.h"

namespace mosk::vst3host {

// The "Comp" and "Cont" chunks of a preset file as "vst3-component" and "vst3-controller" chunks, in
// file order; other chunk ids are skipped. Any class id is accepted. Every offset and size is checked
// against the file size without unsigned wrap-around. Fails with "The preset file is not a VST3
// preset."; a count below 1 gives an empty state.
std::expected<OpaqueState, Error> parse_vstpreset(const std::vector<std::uint8_t>& bytes);

// The whole file, or "Cannot read the preset file." for anything but a regular file of at most
// velt::kStateFileCap bytes (read without blocking).
std::expected<std::vector<std::uint8_t>, Error> read_preset_file(const std::string& path);

}  // namespace mosk::vst3host
