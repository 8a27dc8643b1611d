// State and presets of an Audio Unit: the class-info property list as one chunk, the unit's factory
// presets and .aupreset files (class-info property lists) in the preset folders.
#include <limits>

#include "adapter_support/preset_helpers.h"
#include "bounded_file.h"
#include "au/au_impl.h"
#include "platform/thread_role.h"

namespace mosk {

namespace {

constexpr const char* kClassInfoChunk = "au-class-info";

Error state_error(std::string message) { return make_error(ExitCode::PLUGIN_STATE_FAILED, std::move(message)); }
Error no_unit() { return state_error("No Audio Unit is loaded."); }

void notify_any_parameter(AudioUnit unit) {
  const AudioUnitParameter any{unit, kAUParameterListener_AnyParameter, kAudioUnitScope_Global, 0};
  AUParameterListenerNotify(nullptr, nullptr, &any);
}

}  // namespace

std::expected<OpaqueState, Error> AuAdapter::capture_state() {
  thread_role::expect_main();
  if (impl_->instance == nullptr) return std::unexpected(no_unit());
  plist_t info = nullptr;
  UInt32 size = sizeof(info);
  const OSStatus status =
      AudioUnitGetProperty(impl_->instance, kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, &info, &size);
  if (status != noErr || info == nullptr) {
    if (info != nullptr) plist_free(info);
    return std::unexpected(state_error(au::with_status("Audio Unit state save failed", status)));
  }
  char* bytes = nullptr;
  uint32_t length = 0;
  plist_to_bin(info, &bytes, &length);
  plist_free(info);
  if (bytes == nullptr) return std::unexpected(state_error("Audio Unit returned state that cannot be serialized."));
  StateChunk chunk;
  chunk.id = kClassInfoChunk;
  chunk.data.assign(bytes, bytes + length);
  plist_to_bin_free(bytes);
  OpaqueState state;
  state.chunks.push_back(std::move(chunk));
  return state;
}

std::optional<Error> AuAdapter::restore_state(const OpaqueState& state) {
  thread_role::expect_main();
  if (impl_->instance == nullptr) return no_unit();
  const StateChunk* chunk = nullptr;
  for (const StateChunk& c : state.chunks)
    if (c.id == kClassInfoChunk) {
      chunk = &c;
      break;
    }
  if (chunk == nullptr) return state_error("State file has no Audio Unit class-info chunk.");
  if (chunk->data.size() > std::numeric_limits<uint32_t>::max()) return state_error("Cannot allocate Audio Unit state data.");
  plist_t info = nullptr;
  if (!chunk->data.empty())
    plist_from_memory(reinterpret_cast<const char*>(chunk->data.data()), static_cast<uint32_t>(chunk->data.size()), &info);
  if (info == nullptr) return state_error("Audio Unit state chunk is not a property list.");
  const OSStatus status =
      AudioUnitSetProperty(impl_->instance, kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, &info, sizeof(info));
  plist_free(info);
  if (status != noErr) return state_error(au::with_status("Audio Unit rejected state data", status));
  return std::nullopt;
}

std::vector<PresetEntry> AuAdapter::presets() {
  thread_role::expect_main();
  std::vector<PresetEntry> factory;
  if (impl_->instance == nullptr) return factory;
  plist_t list = nullptr;
  UInt32 size = sizeof(list);
  if (AudioUnitGetProperty(impl_->instance, kAudioUnitProperty_FactoryPresets, kAudioUnitScope_Global, 0, &list, &size) ==
          noErr &&
      list != nullptr) {
    au::OwnedPlist owned(list);
    if (plist_get_node_type(list) == PLIST_ARRAY) {
      for (uint32_t i = 0; i < plist_array_get_size(list); ++i) {
        plist_t item = plist_array_get_item(list, i);
        if (plist_get_node_type(item) != PLIST_DICT) continue;
        uint64_t number = 0;
        plist_get_uint_val(plist_dict_get_item(item, "presetNumber"), &number);
        PresetEntry entry;
        entry.id = "factory:" + std::to_string(static_cast<SInt32>(static_cast<int64_t>(number)));
        entry.name = au::plist_text(plist_dict_get_item(item, "presetName"));
        factory.push_back(std::move(entry));
      }
    }
  }
  std::vector<PresetEntry> result = real_choices(std::move(factory));
  const PluginIdentity id = identity();
  for (PresetEntry& file : preset_files(id.vendor, id.name, ".aupreset")) result.push_back(std::move(file));
  return result;
}

std::optional<Error> AuAdapter::load_preset(const std::string& preset_id) {
  thread_role::expect_main();
  if (impl_->instance == nullptr) return no_unit();
  if (preset_id.starts_with("factory:")) {
    const AUPreset preset{std::atoi(preset_id.c_str() + 8), nullptr};
    const OSStatus status = AudioUnitSetProperty(impl_->instance, kAudioUnitProperty_PresentPreset,
                                                 kAudioUnitScope_Global, 0, &preset, sizeof(preset));
    if (status != noErr) return state_error(au::with_status("Audio Unit rejected the preset", status));
  } else if (preset_id.starts_with("file:")) {
    // Without blocking on a FIFO or reading a device without end, and at most 64 MiB.
    const auto bytes = velt::read_bounded_file(preset_id.substr(5), velt::kStateFileCap);
    if (!bytes) return state_error("Cannot read the preset file.");
    OpaqueState state;
    state.chunks.push_back({kClassInfoChunk, std::vector<std::uint8_t>(bytes->begin(), bytes->end())});
    if (auto error = restore_state(state)) return error;
  } else {
    return state_error("Unknown preset.");
  }
  notify_any_parameter(impl_->instance);
  return std::nullopt;
}

}  // namespace mosk
