#include "driver.h"

namespace velt::drive {

std::string default_engine_path() { return VELT_DRIVE_ENGINE_PATH; }

}  // namespace velt::drive
