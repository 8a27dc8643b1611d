// A pass-through plug-in that throws a C++ exception out of one call, chosen when it is built:
// THROW_IN_ACTIVATE (std::bad_alloc), THROW_IN_PROCESS (std::runtime_error) or THROW_IN_STATE
// (an int, from loading a state).
#include <new>
#include <stdexcept>

#include "simple_effects.h"

namespace {

using namespace testclap;

class Throwing final : public PassThrough {
 public:
  using PassThrough::PassThrough;

  bool activate(double, std::uint32_t, std::uint32_t) override {
#ifdef THROW_IN_ACTIVATE
    throw std::bad_alloc();
#endif
    return true;
  }

  clap_process_status process(const clap_process& process) override {
#ifdef THROW_IN_PROCESS
    throw std::runtime_error("process thrown");
#endif
    return PassThrough::process(process);
  }

  const void* extension(const char* id) override {
    if (std::strcmp(id, ext_state) == 0) return &kState;
    return PassThrough::extension(id);
  }

 private:
  static constexpr clap_plugin_state kState = {
      [](const clap_plugin*, const clap_ostream* stream) { return stream->write(stream, "x", 1) == 1; },
      [](const clap_plugin*, const clap_istream*) {
#ifdef THROW_IN_STATE
        throw 42;
#endif
        return true;
      },
  };
};

constexpr const char* kFeatures[] = {"audio-effect", nullptr};
constexpr clap_plugin_descriptor kDescriptor = descriptor("velt.test.throwing", "Throwing", kFeatures);

}  // namespace

VELT_TEST_CLAP_ENTRY({&kDescriptor, make<Throwing>});
