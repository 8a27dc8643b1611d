// What a loaded Audio Unit adapter tells about its bundle and its instance.

#include "au/au_component_codes.h"
#include "au/au_impl.h"
#include "platform/thread_role.h"

namespace mosk {

namespace au {

void split_vendor_name(const std::string& full, std::string& vendor, std::string& name) {
  const auto colon = full.find(':');
  vendor = colon == std::string::npos ? std::string() : full.substr(0, colon);
  name = colon == std::string::npos ? full : full.substr(colon + 1);
  auto trim = [](std::string& s) {
    const auto first = s.find_first_not_of(' ');
    if (first == std::string::npos) return s.clear();
    s = s.substr(first, s.find_last_not_of(' ') - first + 1);
  };
  trim(vendor);
  trim(name);
}

}  // namespace au

namespace {

Availability note_capability(const std::string& type) {
  if (type == "aumu" || type == "aumf") return Availability::SUPPORTED;
  if (type == "aufx" || type == "aufc" || type == "augn" || type == "aumx") return Availability::UNSUPPORTED;
  return Availability::UNKNOWN;
}

// Bus count and summed channels of one scope; 0 and 0 when the count cannot be read.
void count_scope(AudioUnit unit, AudioUnitScope scope, std::uint32_t& buses, std::uint32_t& channels) {
  UInt32 count = 0, size = sizeof(count);
  if (AudioUnitGetProperty(unit, kAudioUnitProperty_ElementCount, scope, 0, &count, &size) != noErr) return;
  for (UInt32 bus = 0; bus < count; ++bus) {
    AudioStreamBasicDescription format{};
    UInt32 format_size = sizeof(format);
    if (AudioUnitGetProperty(unit, kAudioUnitProperty_StreamFormat, scope, bus, &format, &format_size) != noErr)
      continue;
    ++buses;
    channels += format.mChannelsPerFrame;
  }
}

}  // namespace

bool AuAdapter::isMultiPlugin() const {
  thread_role::expect_main();
  return impl_->refs.size() > 1;
}

std::vector<BundlePluginRef> AuAdapter::enumerate() const {
  thread_role::expect_main();
  return impl_->refs;
}

PluginIdentity AuAdapter::identity() const {
  thread_role::expect_main();
  if (impl_->selected < 0) return {};
  const au::ComponentEntry& e = impl_->entries[impl_->selected];
  PluginIdentity id;
  id.uid = e.uid;
  au::split_vendor_name(e.name, id.vendor, id.name);
  const auto v = static_cast<std::uint32_t>(e.version);
  id.version = std::to_string(v >> 16) + "." + std::to_string((v >> 8) & 0xFF) + "." + std::to_string(v & 0xFF);
  id.format = "au";
  const std::string type = au::four_char_text(e.type);
  id.category = (type == "aufx" || type == "aumf") ? "effect" : type == "aumu" ? "instrument" : type;
  return id;
}

AudioInfo AuAdapter::audioInfo() const {
  thread_role::expect_main();
  AudioInfo info;
  if (impl_->instance == nullptr) return info;
  count_scope(impl_->instance, kAudioUnitScope_Input, info.input_buses, info.input_channels);
  count_scope(impl_->instance, kAudioUnitScope_Output, info.output_buses, info.output_channels);
  return info;
}

EditorInfo AuAdapter::editorInfo() const {
  thread_role::expect_main();
  EditorInfo info;
  if (impl_->instance == nullptr) return info;
  UInt32 size = 0;
  const OSStatus status =
      AudioUnitGetPropertyInfo(impl_->instance, kAudioUnitProperty_CocoaUI, kAudioUnitScope_Global, 0, &size, nullptr);
  info.availability = (status == noErr && size > 0) ? Availability::SUPPORTED : Availability::UNSUPPORTED;
  return info;
}

Capabilities AuAdapter::capabilities() const {
  thread_role::expect_main();
  Capabilities caps;
  if (impl_->instance == nullptr) return caps;
  caps.editor = editorInfo().availability == Availability::SUPPORTED ? Availability::SUPPORTED : Availability::UNSUPPORTED;
  caps.note_input = impl_->selected < 0 ? Availability::UNKNOWN
                                        : note_capability(au::four_char_text(impl_->entries[impl_->selected].type));
  UInt32 size = 0;
  caps.state = AudioUnitGetPropertyInfo(impl_->instance, kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0,
                                        &size, nullptr) == noErr
                   ? Availability::SUPPORTED
                   : Availability::UNSUPPORTED;
  return caps;
}

}  // namespace mosk
