// The user's base folders as the XDG base directory rules give them.
#pragma once

#include <filesystem>

namespace velt {

// $HOME, else the home folder of the user's account, else "/".
std::filesystem::path home_folder();

// The folder the environment variable `variable` names (XDG_DATA_HOME, XDG_CONFIG_HOME, ...), else
// `under_home` inside the home folder. A relative value counts as unset, as every reader of the XDG
// folders takes it.
std::filesystem::path xdg_folder(const char* variable, const char* under_home);

}  // namespace velt
