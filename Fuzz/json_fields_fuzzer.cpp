// Any JSON text, read by every field reader under the keys commands use.
#include <cstdint>
#include <string_view>

#include "host/json_fields.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velt::engine;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const Json value = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) return 0;
  id_from_value(value);
  if (!value.is_object()) return 0;
  for (const std::string_view key : {"id", "cmd", "route", "rate", "on", "req", "graphRevision"}) {
    read_id(value, key);
    read_u32(value, key);
    read_integer(value, key);
    wire_text(read_string(value, key));
    read_flag(value, key);
    echoed(value, key, Json()).dump(-1, ' ', false, Json::error_handler_t::replace);
  }
  return 0;
}
