// A stereo pass-through whose module holds the host to the entry's contract: clap_entry.init once,
// clap_entry.deinit once after the last plug-in is gone, and nothing in between deinit and the next
// init (no factory lookup, no plug-in made, processed or destroyed). Any other order ends the process
// with a message on standard error, as a plug-in that frees its shared data in deinit would crash it.
// velt_entry_inits() and velt_entry_deinits() count the entry's calls.
#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "simple_effects.h"

namespace {

using namespace testclap;

std::atomic<bool> g_initialised{false};
std::atomic<int> g_inits{0};
std::atomic<int> g_deinits{0};
std::atomic<int> g_instances{0};

[[noreturn]] void broken_contract(const char* what) {
  std::fprintf(stderr, "entry_contract: %s\n", what);
  std::abort();
}

void require_initialised(const char* call) {
  if (!g_initialised.load()) broken_contract(call);
}

bool contract_init(const char*) {
  if (g_initialised.exchange(true)) broken_contract("clap_entry.init() called again before deinit()");
  g_inits.fetch_add(1);
  return true;
}

void contract_deinit() {
  if (!g_initialised.load()) broken_contract("clap_entry.deinit() called without init()");
  if (g_instances.load() != 0) broken_contract("clap_entry.deinit() called while a plug-in still exists");
  g_initialised.store(false);
  g_deinits.fetch_add(1);
}

const void* contract_get_factory(const char* id) {
  require_initialised("clap_entry.get_factory() called after deinit()");
  return entry_get_factory(id);
}

// Every call of the plug-in checks that its module is still initialised.
class ContractBound final : public PassThrough {
 public:
  ContractBound(const clap_host* host, const clap_plugin_descriptor* descriptor) : PassThrough(host, descriptor) {
    require_initialised("create_plugin() called after deinit()");
    g_instances.fetch_add(1);
  }
  ~ContractBound() override {
    require_initialised("plugin.destroy() called after deinit()");
    g_instances.fetch_sub(1);
  }
  bool init() override { return alive("plugin.init() called after deinit()"); }
  bool activate(double, std::uint32_t, std::uint32_t) override {
    return alive("plugin.activate() called after deinit()");
  }
  void deactivate() override { alive("plugin.deactivate() called after deinit()"); }
  bool startProcessing() override { return alive("plugin.start_processing() called after deinit()"); }
  void stopProcessing() override { alive("plugin.stop_processing() called after deinit()"); }
  clap_process_status process(const clap_process& process) override {
    alive("plugin.process() called after deinit()");
    return PassThrough::process(process);
  }
  const void* extension(const char* id) override {
    alive("plugin.get_extension() called after deinit()");
    return PassThrough::extension(id);
  }

 private:
  static bool alive(const char* what) {
    require_initialised(what);
    return true;
  }
};

constexpr const char* kFeatures[] = {"audio-effect", "stereo", nullptr};
constexpr clap_plugin_descriptor kDescriptor = descriptor("velt.test.entry-contract", "Entry Contract", kFeatures);
const Registration kList[] = {{&kDescriptor, make<ContractBound>}};
const bool kRegistered = (registrations() = kList, true);

}  // namespace

VELT_CLAP_EXPORT const clap_plugin_entry clap_entry = {host_clap_version, contract_init, contract_deinit,
                                                       contract_get_factory};

VELT_CLAP_EXPORT int velt_entry_inits() { return g_inits.load(); }
VELT_CLAP_EXPORT int velt_entry_deinits() { return g_deinits.load(); }
