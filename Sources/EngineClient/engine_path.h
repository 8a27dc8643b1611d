// Where velt-engine is: beside the running program (the app bundle's Contents/MacOS, wherever the
// bundle was moved), else where this build put it.
#pragma once

#include <string>

namespace velt::client {

// velt-engine beside the running program when there is one that may be run, else the build's own.
std::string default_engine_path();
// The choice itself: `program_dir`/velt-engine when it is an executable file, else `fallback`.
std::string engine_path_beside(const std::string& program_dir, const std::string& fallback);

}  // namespace velt::client
