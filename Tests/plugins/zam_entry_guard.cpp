// A real zam module behind a guard that holds the host to the module entry's contract: entered once,
// left once, and not used while it is not entered. Any other order ends the process with a message on
// standard error. The zam plug-ins themselves survive a second entry or an early exit, so this guard
// is how a test sees a host that breaks the contract. Everything else (the factory, the plug-in, its
// audio) is the zam module's own.
//
// Built twice from this file: with GUARDED_CLAP (the path of a zam .clap module) it exports clap_entry;
// with GUARDED_VST3 (the path of a zam VST3 shared object) ModuleEntry, ModuleExit and GetPluginFactory.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

#ifdef GUARDED_CLAP
#include "clap/clap_abi.h"
#endif

#define GUARD_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

void* g_guarded = nullptr;  // the zam module while the guard is entered

[[noreturn]] void broken_contract(const char* what) {
  std::fprintf(stderr, "zam_entry_guard: %s\n", what);
  std::abort();
}

void* guarded_symbol(const char* name) {
  if (!g_guarded) broken_contract("the module is used while it is not entered");
  return dlsym(g_guarded, name);
}

void open_guarded(const char* path) {
  if (g_guarded) broken_contract("the module is entered again before it was left");
  // Kept mapped after it was left, so the leak checker of sanitizer builds can still name the module that
  // owns what the plug-in keeps for the life of the process.
  g_guarded = dlopen(path, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (!g_guarded) broken_contract(dlerror());
}

void close_guarded() {
  if (!g_guarded) broken_contract("the module is left while it is not entered");
  dlclose(g_guarded);
  g_guarded = nullptr;
}

}  // namespace

#ifdef GUARDED_CLAP

namespace {

using mosk::clap::clap_plugin_entry;

const clap_plugin_entry* guarded_entry() {
  return static_cast<const clap_plugin_entry*>(guarded_symbol(mosk::clap::entry_symbol));
}

bool guard_init(const char*) {
  open_guarded(GUARDED_CLAP);
  return guarded_entry()->init(GUARDED_CLAP);
}

void guard_deinit() {
  guarded_entry()->deinit();
  close_guarded();
}

const void* guard_get_factory(const char* id) { return guarded_entry()->get_factory(id); }

}  // namespace

GUARD_EXPORT const clap_plugin_entry clap_entry = {mosk::clap::host_clap_version, guard_init, guard_deinit,
                                                   guard_get_factory};

#endif

#ifdef GUARDED_VST3

GUARD_EXPORT bool ModuleEntry(void*) {
  open_guarded(GUARDED_VST3);
  return reinterpret_cast<bool (*)(void*)>(guarded_symbol("ModuleEntry"))(g_guarded);
}

GUARD_EXPORT bool ModuleExit() {
  const bool left = reinterpret_cast<bool (*)()>(guarded_symbol("ModuleExit"))();
  close_guarded();
  return left;
}

GUARD_EXPORT void* GetPluginFactory() { return reinterpret_cast<void* (*)()>(guarded_symbol("GetPluginFactory"))(); }

#endif
