// Saving and restoring the plug-in's complete state through "clap.state", as one "clap-state" chunk.
// Main thread.
#include <algorithm>
#include <cstring>
#include <limits>

#include "clap/clap_impl.h"
#include "platform/thread_role.h"

namespace mosk {

namespace {

constexpr const char kChunkId[] = "clap-state";

Error state_failed(std::string message, std::string hint = {}) {
  return make_error(ExitCode::PLUGIN_STATE_FAILED, std::move(message), std::move(hint));
}

std::int64_t state_stream_write(const clap::clap_ostream* stream, const void* buffer, std::uint64_t size) {
  if (!stream || !stream->ctx) return -1;
  if (size > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return -1;
  if (!buffer && size != 0) return -1;
  if (size == 0) return 0;
  auto& bytes = *static_cast<std::vector<std::uint8_t>*>(stream->ctx);
  if (size > bytes.max_size() - bytes.size()) return -1;
  const auto* begin = static_cast<const std::uint8_t*>(buffer);
  bytes.insert(bytes.end(), begin, begin + size);
  return static_cast<std::int64_t>(size);
}

// What an input stream reads from: the chunk's bytes and how far the plug-in has read.
struct ReadCursor {
  const std::vector<std::uint8_t>* bytes;
  std::size_t position = 0;
};

std::int64_t state_stream_read(const clap::clap_istream* stream, void* buffer, std::uint64_t size) {
  if (!stream || !stream->ctx) return -1;
  if (!buffer && size != 0) return -1;
  auto& cursor = *static_cast<ReadCursor*>(stream->ctx);
  const std::size_t left = cursor.bytes->size() - cursor.position;
  const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(size, left));
  if (count > 0) std::memcpy(buffer, cursor.bytes->data() + cursor.position, count);
  cursor.position += count;
  return static_cast<std::int64_t>(count);
}

}  // namespace

std::expected<OpaqueState, Error> ClapAdapter::capture_state() {
  thread_role::expect_main();
  auto* state = impl_->extension<clap::clap_plugin_state>(clap::ext_state);
  if (!state || !state->save) {
    return std::unexpected(state_failed("Plugin does not expose the CLAP state extension.",
                                        "This plugin cannot produce a reusable .moskstate snapshot."));
  }
  std::vector<std::uint8_t> bytes;
  const clap::clap_ostream stream{&bytes, state_stream_write};
  if (!state->save(impl_->plugin.get(), &stream)) {
    return std::unexpected(state_failed("Plugin rejected the CLAP state save request."));
  }
  OpaqueState captured;
  captured.chunks.push_back(StateChunk{kChunkId, std::move(bytes)});
  return captured;
}

std::optional<Error> ClapAdapter::restore_state(const OpaqueState& saved) {
  thread_role::expect_main();
  auto* state = impl_->extension<clap::clap_plugin_state>(clap::ext_state);
  if (!state || !state->load) return state_failed("Plugin does not expose the CLAP state extension.");
  auto chunk = std::find_if(saved.chunks.begin(), saved.chunks.end(),
                            [](const StateChunk& c) { return c.id == kChunkId; });
  if (chunk == saved.chunks.end()) return state_failed("State file has no CLAP state chunk.");
  ReadCursor cursor{&chunk->data};
  const clap::clap_istream stream{&cursor, state_stream_read};
  if (!state->load(impl_->plugin.get(), &stream)) return state_failed("Plugin rejected the CLAP state data.");
  return std::nullopt;
}

}  // namespace mosk
