// What the loaded plug-in is: identity, audio ports, editor and capabilities. Main thread.
#include <cstring>

#include "clap/clap_impl.h"
#include "text.h"
#include "platform/thread_role.h"

namespace mosk {

namespace {

bool has_feature(const clap::clap_plugin_descriptor& descriptor, const char* wanted) {
  if (!descriptor.features) return false;
  for (const char* const* feature = descriptor.features; *feature; ++feature) {
    if (std::strcmp(*feature, wanted) == 0) return true;
  }
  return false;
}

std::string identity_category(const clap::clap_plugin_descriptor& descriptor) {
  if (has_feature(descriptor, "instrument")) return "instrument";
  if (has_feature(descriptor, "audio-effect")) return "effect";
  if (has_feature(descriptor, "note-effect")) return "note-effect";
  if (has_feature(descriptor, "analyzer")) return "analyzer";
  return "unknown";
}

std::string text_or_empty(const char* text) { return sanitize_utf8(text ? text : ""); }

}  // namespace

PluginIdentity ClapAdapter::identity() const {
  thread_role::expect_main();
  const clap::clap_plugin_descriptor* descriptor = impl_->selected;
  if (!descriptor) return {};
  return PluginIdentity{text_or_empty(descriptor->id),
                        text_or_empty(descriptor->name),
                        text_or_empty(descriptor->vendor),
                        text_or_empty(descriptor->version),
                        "clap",
                        identity_category(*descriptor)};
}

AudioInfo ClapAdapter::audioInfo() const {
  thread_role::expect_main();
  AudioInfo info;
  auto* ports = impl_->extension<clap::clap_plugin_audio_ports>(clap::ext_audio_ports);
  if (!ports || !ports->count || !ports->get) return info;
  const clap::clap_plugin* plugin = impl_->plugin.get();
  for (bool is_input : {true, false}) {
    std::uint32_t buses = 0;
    std::uint32_t channels = 0;
    const std::uint32_t count = ports->count(plugin, is_input);
    for (std::uint32_t index = 0; index < count; ++index) {
      clap::clap_audio_port_info port{};
      if (!ports->get(plugin, index, is_input, &port)) continue;
      ++buses;
      channels += port.channel_count;
    }
    (is_input ? info.input_buses : info.output_buses) = buses;
    (is_input ? info.input_channels : info.output_channels) = channels;
  }
  return info;
}

EditorInfo ClapAdapter::editorInfo() const {
  thread_role::expect_main();
  EditorInfo info;
  info.availability = impl_->extension<clap::clap_plugin_gui>(clap::ext_gui) ? Availability::SUPPORTED
                                                                              : Availability::UNSUPPORTED;
  return info;
}

Capabilities ClapAdapter::capabilities() const {
  thread_role::expect_main();
  Capabilities caps;
  caps.editor = Availability::UNSUPPORTED;
  if (!impl_->plugin) return caps;

  if (impl_->extension<clap::clap_plugin_gui>(clap::ext_gui)) caps.editor = Availability::SUPPORTED;

  const bool takes_notes =
      impl_->has_note_input && (impl_->note_dialects & (clap::note_dialect_clap | clap::note_dialect_midi)) != 0;
  caps.note_input = takes_notes ? Availability::SUPPORTED : Availability::UNSUPPORTED;

  auto* state = impl_->extension<clap::clap_plugin_state>(clap::ext_state);
  caps.state = (state && state->save && state->load) ? Availability::SUPPORTED : Availability::UNSUPPORTED;
  return caps;
}

}  // namespace mosk
