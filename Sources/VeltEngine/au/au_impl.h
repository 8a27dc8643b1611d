// AuAdapter::Impl: everything one Audio Unit adapter owns. Private to Sources/VeltEngine/au.
//
// Who touches what:
//   main thread  - bundle, entries, refs, selected, instance, the editor view, live_prepare/live_stop
//                  fields
//   audio thread - live_input, live_frames, the buffer list, sample_time (between live_prepare and
//                  live_stop; the unit's input callback runs inside live_process)
//   any thread   - latency_changed (raised by the unit's latency listener, taken on the main thread)
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "AudioUnitStandIn/AudioUnit.h"
#include "au/au_adapter.h"
#include "au/au_bundle.h"
#include "au/au_plist.h"

namespace mosk {

namespace au {

// One usable item of the bundle's AudioComponents list.
struct ComponentEntry {
  std::uint32_t type = 0;
  std::uint32_t subtype = 0;
  std::uint32_t manufacturer = 0;
  std::string name;  // the full name, "Vendor: Product"
  std::string factory_function;
  std::int32_t version = 0;
  std::string uid;   // "type:subtype:manufacturer"
};

void split_vendor_name(const std::string& full, std::string& vendor, std::string& name);

// "text (OSStatus n).", the form every failure with a status from the unit takes.
inline std::string with_status(const std::string& text, OSStatus status) {
  return text + " (OSStatus " + std::to_string(status) + ").";
}

}  // namespace au

struct AuAdapter::Impl {
  std::unique_ptr<au::AuBundle> bundle;
  std::vector<au::ComponentEntry> entries;
  std::vector<BundlePluginRef> refs;
  int selected = -1;
  AudioUnit instance = nullptr;

  // The editor view, while one is attached to `editor_window`.
  gui::LiveWindow* editor_window = nullptr;
  AudioUnitX11View* editor_view = nullptr;

  // Live processing.
  const float* const* live_input = nullptr;
  std::uint32_t live_frames = 0;
  std::uint32_t input_channels = 0;
  std::uint32_t output_channels = 2;
  std::vector<AudioBuffer> buffer_list_storage;  // an AudioBufferList: header + one buffer per channel
  std::int64_t sample_time = 0;
  bool prepared = false;
  std::atomic<bool> latency_changed{false};

  ~Impl() { unload(); }
  // Disposes of the instance, releases the bundle, forgets the entries. Registrations stay.
  void unload();
  AudioBufferList* bufferList() { return reinterpret_cast<AudioBufferList*>(buffer_list_storage.data()); }
};

}  // namespace mosk
