// Every process call answers the error status.
#include "test_plugin.h"

namespace {

using namespace testclap;

class ProcessFails final : public Plugin {
 public:
  using Plugin::Plugin;
  clap_process_status process(const clap_process&) override { return process_error; }
};

constexpr const char* kFeatures[] = {"audio-effect", nullptr};
constexpr clap_plugin_descriptor kDescriptor = descriptor("velt.test.process-fails", "Process Fails", kFeatures);

}  // namespace

VELT_TEST_CLAP_ENTRY({&kDescriptor, make<ProcessFails>});
