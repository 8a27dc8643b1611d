// `Velt --ask OP [ARGS-JSON]`: one op sent to the running Velt, its reply printed, for people and
// scripts.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <span>
#include <string>

namespace velt::agent {

// `arguments` are the words after --ask. Prints the result on `out` (a string as it is, anything
// else as indented JSON) and answers 0; prints an error reply, or that Velt is not running, on
// `errors` and answers 1; a wrong use answers 2 with a usage line.
int run_ask(std::span<const std::string> arguments, const std::filesystem::path& socket, std::ostream& out,
            std::ostream& errors);

}  // namespace velt::agent
