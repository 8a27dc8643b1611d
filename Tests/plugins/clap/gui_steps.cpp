// Plug-ins whose "clap.gui" fails at one step each of embedding (the API, create, set_parent), and
// one that only knows its size once embedded and is resizable in steps of 10 px. Each passes audio
// through.
#include <cstring>

#include "simple_effects.h"

namespace {

using namespace testclap;

enum class Step { kApi, kCreate, kParent, kSizeAfterParent };

template <Step failing>
class GuiSteps : public PassThrough {
 public:
  using PassThrough::PassThrough;

  const void* extension(const char* id) override {
    if (std::strcmp(id, ext_gui) == 0) return &kGui;
    return PassThrough::extension(id);
  }

 private:
  static GuiSteps* me(const clap_plugin* p) { return static_cast<GuiSteps*>(self(p)); }

  static bool apiSupported(const clap_plugin*, const char* api, bool floating) {
    return failing != Step::kApi && !floating && std::strcmp(api, window_api_x11) == 0;
  }
  static bool create(const clap_plugin* p, const char*, bool) {
    if (failing == Step::kCreate) return false;
    me(p)->created_ = true;
    return true;
  }
  static void destroy(const clap_plugin* p) { me(p)->created_ = me(p)->parented_ = false; }
  static bool getSize(const clap_plugin* p, std::uint32_t* width, std::uint32_t* height) {
    *width = me(p)->parented_ ? 640 : 0;
    *height = me(p)->parented_ ? 480 : 0;
    return true;
  }
  static bool setParent(const clap_plugin* p, const clap_window* window) {
    if (failing == Step::kParent || !me(p)->created_ || window->x11 == 0) return false;
    me(p)->parented_ = true;
    return true;
  }
  static bool no(const clap_plugin*) { return false; }
  static bool canResize(const clap_plugin*) { return failing == Step::kSizeAfterParent; }
  static bool adjustSize(const clap_plugin*, std::uint32_t* width, std::uint32_t* height) {
    *width -= *width % 10;
    *height -= *height % 10;
    return true;
  }
  static bool setSize(const clap_plugin*, std::uint32_t width, std::uint32_t height) {
    return width % 10 == 0 && height % 10 == 0;
  }

  static constexpr clap_plugin_gui kGui = {apiSupported, nullptr, create,     destroy,   nullptr, getSize, canResize, nullptr,
                                           adjustSize,   setSize, setParent, nullptr, nullptr, no,      no};
  bool created_ = false;
  bool parented_ = false;
};

constexpr const char* kFeatures[] = {"audio-effect", nullptr};
constexpr clap_plugin_descriptor kApi = descriptor("velt.test.gui.api", "Gui No X11", kFeatures);
constexpr clap_plugin_descriptor kCreate = descriptor("velt.test.gui.create", "Gui Create Fails", kFeatures);
constexpr clap_plugin_descriptor kParent = descriptor("velt.test.gui.parent", "Gui Parent Fails", kFeatures);
constexpr clap_plugin_descriptor kSize = descriptor("velt.test.gui.size", "Gui Sized Late", kFeatures);

}  // namespace

VELT_TEST_CLAP_ENTRY({&kApi, make<GuiSteps<Step::kApi>>}, {&kCreate, make<GuiSteps<Step::kCreate>>},
                     {&kParent, make<GuiSteps<Step::kParent>>}, {&kSize, make<GuiSteps<Step::kSizeAfterParent>>});
