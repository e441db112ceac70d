#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace kest4 {

// Exit codes of kest4-check.
enum CheckerExit : int {
    kCheckAccepted = 0,   // the program accepts the file and both modes can be played
    kCheckRefused = 1,    // it would refuse the file, or a mode cannot form problems
    kCheckCannotRead = 2, // missing or unreadable file, or wrong usage
};

// The whole command: `arguments` are those after the program's own name.
int runChecker(const std::vector<std::string> &arguments, std::ostream &out, std::ostream &err);

// --list escaping: backslash as \\, tab as \t, other bytes below 0x20 and 0x7F as \xHH.
std::string escapeForList(std::string_view bytes);

} // namespace kest4
