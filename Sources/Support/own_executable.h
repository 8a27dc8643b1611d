// The file this process runs, as the system knows it.
#pragma once

#include <string>

namespace velt {

// The path of this process's executable (/proc/self/exe), whatever the process was started by: a bare
// name found through PATH, a relative path, a link. `fallback` when the system cannot tell.
std::string own_executable_path(const std::string& fallback);

}  // namespace velt
