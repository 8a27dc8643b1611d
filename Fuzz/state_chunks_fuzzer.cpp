// Strict Base64 on raw text, and the state-chunk reader on JSON text; whatever is accepted must come
// back unchanged through the writer.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

#include "host/base64.h"
#include "host/state_chunks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto decoded = mosk::base64_decode(text)) {
    if (mosk::base64_encode(*decoded) != text) std::abort();
  }
  const nlohmann::json chunks = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (chunks.is_discarded()) return 0;
  const mosk::OpaqueState state = mosk::chunks_from_json(chunks);
  const mosk::OpaqueState again = mosk::chunks_from_json(mosk::chunks_to_json(state));
  if (again.chunks.size() != state.chunks.size()) std::abort();
  for (std::size_t i = 0; i < state.chunks.size(); ++i) {
    if (again.chunks[i].data != state.chunks[i].data) std::abort();
  }
  return 0;
}
