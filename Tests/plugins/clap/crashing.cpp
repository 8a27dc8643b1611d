// Pass-through plug-ins that take their host down with a fault, each at one place, one module with one
// plug-in per place (chosen by uid). Each has one parameter "Crash" (id 0, 0 to 1, default 0):
//   velt.test.crash.process     Crash set to 1 arms it; the next process call writes to a bad address (SIGSEGV).
//   velt.test.crash.stack       the same, but the next process call overflows its thread's stack (SIGSEGV).
//   velt.test.hang.process      the same, but the next process call never returns (no fault: a hang).
//   velt.test.crash.param-text  writing Crash's value 1 as text, as a host does on the main thread after
//                               setting it, aborts (SIGABRT).
//   velt.test.crash.state       loading a state raises SIGFPE.
//   velt.test.crash.init        init executes an illegal instruction (SIGILL).
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>

#include "simple_effects.h"

namespace {

using namespace testclap;

enum class Site { kProcess, kStack, kHang, kParamText, kState, kInit };

// Writes to an address no process maps: a real fault, not a signal the plug-in sends itself.
[[noreturn]] void fault_on_bad_address() {
  volatile std::uintptr_t address = 16;
  *reinterpret_cast<volatile int*>(address) = 1;
  std::abort();
}

// Recurses until the stack runs out (far before the bound); the frame's buffer is used after the call
// so that no call is a jump.
int overflow_stack(int depth) {
  if (depth > (1 << 30)) return 0;
  volatile char frame[4096];
  frame[depth % sizeof frame] = static_cast<char>(depth);
  return overflow_stack(depth + 1) + frame[0];
}

template <Site kSite>
class Crashing final : public PassThrough {
 public:
  using PassThrough::PassThrough;

  bool init() override {
    if constexpr (kSite == Site::kInit) __builtin_trap();
    return true;
  }

  clap_process_status process(const clap_process& process) override {
    take(process.in_events);
    if (armed_ && kSite == Site::kStack) crash_ = overflow_stack(0);
    while (armed_ && kSite == Site::kHang) pause();
    if (armed_) fault_on_bad_address();
    return PassThrough::process(process);
  }

  const void* extension(const char* id) override {
    if (std::strcmp(id, ext_params) == 0) return &kParams;
    if (std::strcmp(id, ext_state) == 0) return &kState;
    return PassThrough::extension(id);
  }

 private:
  static Crashing* of(const clap_plugin* p) { return static_cast<Crashing*>(self(p)); }

  void take(const clap_input_events* events) {
    for_each_param_value(events, [this](clap_id id, double value) {
      if (id != 0) return;
      crash_ = value;
      if ((kSite == Site::kProcess || kSite == Site::kStack || kSite == Site::kHang) && value >= 0.5) armed_ = true;
    });
  }

  static constexpr clap_plugin_params kParams = {
      [](const clap_plugin*) -> std::uint32_t { return 1; },
      [](const clap_plugin*, std::uint32_t index, clap_param_info* info) {
        if (index != 0) return false;
        *info = clap_param_info{};
        info->id = 0;
        info->flags = param_is_automatable;
        copy_text(info->name, sizeof info->name, "Crash");
        info->max_value = 1.0;
        return true;
      },
      [](const clap_plugin* p, clap_id id, double* value) {
        if (id != 0) return false;
        *value = of(p)->crash_;
        return true;
      },
      [](const clap_plugin*, clap_id id, double value, char* out, std::uint32_t size) {
        if (id != 0) return false;
        if (kSite == Site::kParamText && value >= 0.5) std::abort();
        std::snprintf(out, size, "%.2f", value);
        return true;
      },
      nullptr,
      [](const clap_plugin* p, const clap_input_events* in, const clap_output_events*) { of(p)->take(in); },
  };

  static constexpr clap_plugin_state kState = {
      [](const clap_plugin*, const clap_ostream* stream) { return stream->write(stream, "x", 1) == 1; },
      [](const clap_plugin*, const clap_istream*) {
        if (kSite == Site::kState) std::raise(SIGFPE);
        return true;
      },
  };

  double crash_ = 0.0;
  bool armed_ = false;
};

constexpr const char* kFeatures[] = {"audio-effect", nullptr};
constexpr clap_plugin_descriptor kProcessCrash = descriptor("velt.test.crash.process", "Crash In Process", kFeatures);
constexpr clap_plugin_descriptor kStackCrash = descriptor("velt.test.crash.stack", "Crash By Stack Overflow", kFeatures);
constexpr clap_plugin_descriptor kHang = descriptor("velt.test.hang.process", "Hang In Process", kFeatures);
constexpr clap_plugin_descriptor kParamTextCrash = descriptor("velt.test.crash.param-text", "Crash In Parameter Text", kFeatures);
constexpr clap_plugin_descriptor kStateCrash = descriptor("velt.test.crash.state", "Crash In State", kFeatures);
constexpr clap_plugin_descriptor kInitCrash = descriptor("velt.test.crash.init", "Crash In Init", kFeatures);

}  // namespace

VELT_TEST_CLAP_ENTRY({&kProcessCrash, make<Crashing<Site::kProcess>>},
                     {&kStackCrash, make<Crashing<Site::kStack>>},
                     {&kHang, make<Crashing<Site::kHang>>},
                     {&kParamTextCrash, make<Crashing<Site::kParamText>>},
                     {&kStateCrash, make<Crashing<Site::kState>>},
                     {&kInitCrash, make<Crashing<Site::kInit>>});
