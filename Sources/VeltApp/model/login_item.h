// Velt opening at login: an XDG autostart entry, velt.desktop in $XDG_CONFIG_HOME/autostart (else
// ~/.config/autostart), which the desktop starts when the person logs in.
#pragma once

#include <expected>
#include <filesystem>
#include <string>

namespace velt::app {

std::filesystem::path login_item_path();

// One argument of an entry's Exec line, quoted as desktop entries want it: an argument with a space
// or a character the shell gives meaning to goes in double quotes with ", `, $ and \ escaped, a % is
// doubled, and then the value's own escapes (\\, \n, \t, \r) are applied.
std::string desktop_exec_argument(const std::string& argument);

// The entry that starts `program`.
std::string login_item_text(const std::filesystem::path& program);

// Writes the entry for `program` at `entry` (through a temporary file renamed over it), or removes it.
// Removing an entry that is not there is no error.
std::expected<void, std::string> set_open_at_login(bool open, const std::filesystem::path& program,
                                                   const std::filesystem::path& entry = login_item_path());

}  // namespace velt::app
