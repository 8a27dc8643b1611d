// A saved plug-in state on disk: the JSON array of {"id", "b64"} chunk objects exactly as the engine
// sends them in its state event and takes them back in "add-slot" and "restore-state".
#pragma once

#include <expected>
#include <string>

#include "driver.h"

namespace velt::drive {

// Reads FILE; refuses anything that is not an array of objects with string "id" and "b64".
std::expected<Json, std::string> read_chunk_file(const std::string& path);
std::expected<void, std::string> write_chunk_file(const std::string& path, const Json& chunks);

}  // namespace velt::drive
