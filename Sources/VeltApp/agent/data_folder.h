// Where Velt keeps what it owns for the user: its agent socket, its lock and its kept plug-in scan.
#pragma once

#include <expected>
#include <filesystem>
#include <string>

namespace velt::agent {

// $XDG_DATA_HOME/Velt, else $HOME/.local/share/Velt (a relative XDG_DATA_HOME counts as unset, as
// every reader of the XDG folders takes it). Without HOME, the home folder of the user's account.
std::filesystem::path data_folder();

// The agent socket inside `folder`.
std::filesystem::path agent_socket_path(const std::filesystem::path& folder);

// Makes `folder` (and its parents) when missing and leaves it a folder of this user with mode 0700,
// so that nothing in it can be reached by another user. A folder of another user, or something else
// in its place, is an error that says what to do.
std::expected<void, std::string> prepare_private_folder(const std::filesystem::path& folder);

}  // namespace velt::agent
