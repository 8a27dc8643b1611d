// The unit's own editor view. The view descriptor (kAudioUnitProperty_CocoaUI) names a shared object
// and its X11 view factory; the view it makes is embedded in the editor window's area, and the window
// follows the size the view gives itself. Every failure leaves the window as it was.
#include <cmath>

#include "au/au_impl.h"
#include "au/au_view.h"
#include "gui/live_window.h"
#include "platform/thread_role.h"

namespace mosk {

namespace {

constexpr UInt32 kPreferredWidth = 800;
constexpr UInt32 kPreferredHeight = 600;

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

EditorAttachResult AuAdapter::editor_attach(gui::LiveWindow* window) {
  thread_role::expect_main();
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
  if (window == nullptr) {
    result.error = editor_error("Cocoa UI view creation failed: there is no editor window.");
    return result;
  }
  editor_detach();  // one view per adapter
  std::string detail;
  AudioUnitX11View* view = nullptr;
  const gui::NativeView area = gui::live_window_content_view(window);
  gui::live_window_with_x11(window, [&](void* display) {
    view = gui::au_create_cocoa_view(impl_->instance, descriptor->library, descriptor->factory, display, area,
                                     kPreferredWidth, kPreferredHeight, detail);
  });
  if (view == nullptr) {
    result.error = editor_error("Cocoa UI view creation failed: " + detail);
    return result;
  }
  gui::live_window_attach_subview(window, view->window, true);
  impl_->editor_window = window;
  impl_->editor_view = view;
  double width = 0, height = 0;
  gui::live_window_content_size(window, &width, &height);
  result.ok = true;
  result.width = static_cast<std::uint32_t>(std::floor(width));
  result.height = static_cast<std::uint32_t>(std::floor(height));
  return result;
}

void AuAdapter::editor_detach() {
  thread_role::expect_main();
  if (impl_->editor_view == nullptr) return;
  // The window lets go of the view's window before the view destroys it.
  gui::live_window_attach_subview(impl_->editor_window, 0, false);
  AudioUnitX11View* view = impl_->editor_view;
  gui::live_window_with_x11(impl_->editor_window, [view](void*) { gui::release_view(view); });
  impl_->editor_view = nullptr;
  impl_->editor_window = nullptr;
}

}  // namespace mosk
