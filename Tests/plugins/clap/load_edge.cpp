// Modules that go wrong while loading, one per compile definition:
//   EDGE_NO_ENTRY       exports no clap_entry
//   EDGE_VERSION_ZERO   the entry reports CLAP 0.9.0
//   EDGE_VERSION_TWO    the entry reports CLAP 2.0.0 (accepted)
//   EDGE_INIT_FAILS     the entry's init returns false
//   EDGE_NO_FACTORY     the entry offers no plug-in factory
//   EDGE_NULL_ID_ONLY   the factory's only descriptor has a null id
//   EDGE_SCAN_TROUBLE=n the entry's init acts out a ScanTrouble (scan_trouble.h) and then succeeds;
//                       the factory lists one plug-in, "velt.test.scan-trouble"
//   EDGE_ODD_NAME       the factory lists one plug-in whose name holds a tab and a line feed and
//                       whose vendor holds a carriage return
// Without a definition: a bundle whose plug-ins fail at create ("velt.test.create-null") or init
// ("velt.test.init-fails"), one with no features, one with a state extension that can save but not
// load, one whose name is not valid UTF-8, and ones that cannot go live: no audio-ports extension
// ("velt.test.no-ports"), no output port ("velt.test.no-outputs"), activate fails
// ("velt.test.activate-fails").
// velt_entry_calls() counts the entry's init and deinit calls.
#include <atomic>

#include "../scan_trouble.h"
#include "simple_effects.h"

namespace {

using namespace testclap;

std::atomic<int> g_inits{0};
std::atomic<int> g_deinits{0};

bool edge_init(const char*) {
  g_inits.fetch_add(1);
#ifdef EDGE_SCAN_TROUBLE
  velt_scan_test::act_out(static_cast<velt_scan_test::ScanTrouble>(EDGE_SCAN_TROUBLE));
#endif
#ifdef EDGE_INIT_FAILS
  return false;
#else
  return true;
#endif
}

void edge_deinit() { g_deinits.fetch_add(1); }

const void* edge_get_factory(const char* id) {
#ifdef EDGE_NO_FACTORY
  (void)id;
  return nullptr;
#else
  return entry_get_factory(id);
#endif
}

#if !defined(EDGE_NULL_ID_ONLY) && !defined(EDGE_SCAN_TROUBLE) && !defined(EDGE_ODD_NAME)
class InitFails final : public PassThrough {
 public:
  using PassThrough::PassThrough;
  bool init() override { return false; }
};

class SaveOnly final : public PassThrough {
 public:
  using PassThrough::PassThrough;
  const void* extension(const char* id) override;
};

constexpr clap_plugin_state kSaveOnlyState = {
    [](const clap_plugin*, const clap_ostream*) { return true; },
    nullptr,
};

const void* SaveOnly::extension(const char* id) {
  if (std::strcmp(id, ext_state) == 0) return &kSaveOnlyState;
  return PassThrough::extension(id);
}

class NoPorts final : public PassThrough {
 public:
  using PassThrough::PassThrough;
  const void* extension(const char*) override { return nullptr; }
};

class NoOutputs final : public PassThrough {
 public:
  NoOutputs(const clap_host* host, const clap_plugin_descriptor* d) : PassThrough(host, d) { output_ports = {}; }
};

class ActivateFails final : public PassThrough {
 public:
  using PassThrough::PassThrough;
  bool activate(double, std::uint32_t, std::uint32_t) override { return false; }
};
#endif

constexpr const char* kEffect[] = {"audio-effect", nullptr};
constexpr const char* kNone[] = {nullptr};

#if defined(EDGE_NULL_ID_ONLY)
constexpr clap_plugin_descriptor kNullId = descriptor(nullptr, "Nameless", kEffect);
const Registration kList[] = {{&kNullId, make<PassThrough>}};
#elif defined(EDGE_SCAN_TROUBLE)
constexpr clap_plugin_descriptor kTrouble = descriptor("velt.test.scan-trouble", "Scan Trouble", kEffect);
const Registration kList[] = {{&kTrouble, make<PassThrough>}};
#elif defined(EDGE_ODD_NAME)
constexpr clap_plugin_descriptor kOddName = {host_clap_version, "velt.test.odd-name", "Odd\tName\nHere",
                                             "Velt\rTests", "", "", "", "1.0.0", "", kEffect};
const Registration kList[] = {{&kOddName, make<PassThrough>}};
#else
constexpr clap_plugin_descriptor kCreateNull = descriptor("velt.test.create-null", "Create Null", kEffect);
constexpr clap_plugin_descriptor kInitFails = descriptor("velt.test.init-fails", "Init Fails", kEffect);
constexpr clap_plugin_descriptor kNoFeatures = {host_clap_version, "velt.test.no-features", "No Features", nullptr,
                                                nullptr, nullptr, nullptr, nullptr, nullptr, kNone};
constexpr clap_plugin_descriptor kSaveOnly = descriptor("velt.test.save-only", "Save Only", kEffect);
constexpr clap_plugin_descriptor kBadText = descriptor("velt.test.bad-text", "Bad\xff Text", kEffect);
constexpr clap_plugin_descriptor kNoPorts = descriptor("velt.test.no-ports", "No Ports", kEffect);
constexpr clap_plugin_descriptor kNoOutputs = descriptor("velt.test.no-outputs", "No Outputs", kEffect);
constexpr clap_plugin_descriptor kActivateFails = descriptor("velt.test.activate-fails", "Activate Fails", kEffect);
const Registration kList[] = {{&kCreateNull, nullptr},
                              {&kInitFails, make<InitFails>},
                              {&kNoFeatures, make<PassThrough>},
                              {&kSaveOnly, make<SaveOnly>},
                              {&kBadText, make<PassThrough>},
                              {&kNoPorts, make<NoPorts>},
                              {&kNoOutputs, make<NoOutputs>},
                              {&kActivateFails, make<ActivateFails>}};
#endif

const bool kRegistered = (registrations() = kList, true);

#if defined(EDGE_VERSION_ZERO)
constexpr clap_version kVersion = {0, 9, 0};
#elif defined(EDGE_VERSION_TWO)
constexpr clap_version kVersion = {2, 0, 0};
#else
constexpr clap_version kVersion = host_clap_version;
#endif

}  // namespace

#ifndef EDGE_NO_ENTRY
VELT_CLAP_EXPORT const clap_plugin_entry clap_entry = {kVersion, edge_init, edge_deinit, edge_get_factory};
#else
VELT_CLAP_EXPORT const clap_plugin_entry not_the_entry = {kVersion, edge_init, edge_deinit, edge_get_factory};
#endif

VELT_CLAP_EXPORT int velt_entry_inits() { return g_inits.load(); }
VELT_CLAP_EXPORT int velt_entry_deinits() { return g_deinits.load(); }
