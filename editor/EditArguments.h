#pragma once

// kest4-edit's command line, as kest4-check takes its own: a usage text,
// --version, unknown options refused, "--" before a name that starts with
// '-'. Qt's own options (-platform, -style, -display, ...) are passed on to
// Qt with their values. Standard C++ only.

#include <string>
#include <string_view>
#include <vector>

namespace kest4 {

constexpr int kEditUsageError = 2;

struct EditArguments {
    enum class Action { Edit, Help, Version, Error } action = Action::Edit;
    std::string file;                     // the set to open; empty for a new set
    std::vector<std::string> qtArguments; // for QApplication, after the program's name
    std::string error;                    // what is wrong, for Action::Error
};

// The arguments after the program's name, as bytes.
EditArguments parseEditArguments(const std::vector<std::string> &arguments);

std::string_view editUsage();
std::string editVersion();

} // namespace kest4
