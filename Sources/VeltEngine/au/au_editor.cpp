// The unit's own editor view. The view descriptor (kAudioUnitProperty_CocoaUI) names a shared object
// and its X11 view factory; this build has no editor windows to embed the view into yet, so a unit
// that offers a view still fails to attach and the engine shows the generic controls.
#include "au/au_impl.h"

namespace mosk {

namespace {

Error editor_error(std::string message) { return make_error(ExitCode::PLUGIN_LOAD_FAILED, std::move(message)); }

struct ViewDescriptor {
  std::string library;
  std::string factory;
};

std::expected<ViewDescriptor, Error> cocoa_ui_descriptor(AudioUnit unit, ExitCode read_failure) {
  UInt32 size = 0;
  if (AudioUnitGetPropertyInfo(unit, kAudioUnitProperty_CocoaUI, kAudioUnitScope_Global, 0, &size, nullptr) != noErr ||
      size < 16)
    return std::unexpected(make_error(ExitCode::CAPABILITY_UNSUPPORTED, "Plugin publishes no Cocoa UI.",
                                      "Check editor.availability in `mosk info <plugin>`.", ErrorScope::CAPABILITY));
  std::vector<plist_t> buffer((size + sizeof(plist_t) - 1) / sizeof(plist_t), nullptr);
  UInt32 read = size;
  if (AudioUnitGetProperty(unit, kAudioUnitProperty_CocoaUI, kAudioUnitScope_Global, 0, buffer.data(), &read) != noErr)
    return std::unexpected(make_error(read_failure, "Failed to read kAudioUnitProperty_CocoaUI."));
  au::OwnedPlist location(buffer[0]), factory(buffer[1]);
  for (size_t i = 2; i < buffer.size(); ++i) au::OwnedPlist extra(buffer[i]);
  ViewDescriptor d{au::plist_text(buffer[0]), au::plist_text(buffer[1])};
  if (d.library.empty() || d.factory.empty())
    return std::unexpected(make_error(read_failure, "The Cocoa UI descriptor was incomplete."));
  return d;
}

}  // namespace

EditorAttachResult AuAdapter::editor_attach(gui::LiveWindow*) {
  EditorAttachResult result;
  if (impl_->instance == nullptr) {
    result.error = editor_error("No plugin instance is loaded.");
    return result;
  }
  auto descriptor = cocoa_ui_descriptor(impl_->instance, ExitCode::PLUGIN_LOAD_FAILED);
  if (!descriptor) {
    result.error = std::move(descriptor.error());
    return result;
  }
  result.error = editor_error("Cocoa UI view creation failed: this build has no editor windows to embed " +
                              descriptor->factory + " in");
  return result;
}

void AuAdapter::editor_detach() {}

}  // namespace mosk
