#include "vst3/host_objects/ref_counted.h"

namespace mosk::vst3host {

const Steinberg::TUID& funknown_iid() { return Steinberg::FUnknown_iid; }

}  // namespace mosk::vst3host
