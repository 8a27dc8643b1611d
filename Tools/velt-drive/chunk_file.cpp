#include "chunk_file.h"

#include <algorithm>
#include <fstream>

namespace velt::drive {

std::expected<Json, std::string> read_chunk_file(const std::string& path) {
  std::ifstream in(path);
  if (!in) return std::unexpected("cannot read " + path);
  Json chunks = Json::parse(in, nullptr, /*allow_exceptions=*/false);
  if (chunks.is_discarded()) return std::unexpected(path + " is not JSON");
  const auto is_chunk = [](const Json& c) {
    return c.is_object() && c.contains("id") && c["id"].is_string() && c.contains("b64") && c["b64"].is_string();
  };
  if (!chunks.is_array() || !std::all_of(chunks.begin(), chunks.end(), is_chunk))
    return std::unexpected(path + " does not hold a saved state (an array of {\"id\", \"b64\"} objects)");
  return chunks;
}

std::expected<void, std::string> write_chunk_file(const std::string& path, const Json& chunks) {
  std::ofstream out(path, std::ios::trunc);
  if (out) out << chunks.dump(2) << '\n';
  out.close();
  if (!out) return std::unexpected("cannot write " + path);
  return {};
}

}  // namespace velt::drive
