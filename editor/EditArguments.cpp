#include "EditArguments.h"

#include <algorithm>
#include <array>

#ifndef KEST4_VERSION
#define KEST4_VERSION "unknown"
#endif

namespace kest4 {

namespace {

constexpr std::string_view kUsage =
    "Usage: kest4-edit [FILE]\n"
    "\n"
    "Writes a KEST4 question set, checked as it is typed, each phrase previewed\n"
    "as the drill shows it. FILE is opened, or made when it is saved; with no\n"
    "FILE, a new set.\n"
    "  --help       this text\n"
    "  --version    the version\n"
    "  --           what follows is a file name, even if it starts with '-'\n"
    "Qt's own options (-platform NAME, -style NAME, -display DISPLAY, -reverse,\n"
    "...) are passed on to Qt.\n"
    "Exit status: 0 when the editor ends normally, 2 wrong usage.\n";

// Qt's options that take a value, as QGuiApplication and QApplication read
// them (also written -name=value).
constexpr std::array<std::string_view, 15> kQtWithValue = {
    "-platform",    "-platformpluginpath", "-platformtheme", "-plugin",  "-qwindowgeometry",
    "-qwindowicon", "-qwindowtitle",       "-session",       "-display", "-geometry",
    "-style",       "-stylesheet",         "-name",          "-title",   "-visual"};
constexpr std::array<std::string_view, 6> kQtAlone = {"-reverse", "-widgetcount", "-nograb",
                                                      "-dograb",  "-sync",        "-cmap"};

bool contains(const auto &list, std::string_view name) {
    return std::find(list.begin(), list.end(), name) != list.end();
}

} // namespace

std::string_view editUsage() {
    return kUsage;
}

std::string editVersion() {
    return std::string("kest4-edit ") + KEST4_VERSION + "\n";
}

EditArguments parseEditArguments(const std::vector<std::string> &arguments) {
    EditArguments result;
    std::vector<std::string> files;
    bool optionsDone = false;
    const auto error = [&result](std::string what) {
        result.action = EditArguments::Action::Error;
        result.error = std::move(what);
        return result;
    };
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string &a = arguments[i];
        if (optionsDone || a.empty() || a[0] != '-' || a == "-") {
            files.push_back(a);
            continue;
        }
        if (a == "--") {
            optionsDone = true;
        } else if (a == "--help" || a == "-h") {
            result.action = EditArguments::Action::Help;
            return result;
        } else if (a == "--version") {
            result.action = EditArguments::Action::Version;
            return result;
        } else {
            // Qt's options, with one dash or two; its value apart, or for
            // -style and -stylesheet after '=' as Qt also reads them.
            std::string_view option(a);
            if (option.starts_with("--"))
                option.remove_prefix(1);
            const std::size_t equals = option.find('=');
            const std::string_view name = option.substr(0, equals);
            if (equals == std::string_view::npos && contains(kQtAlone, name)) {
                result.qtArguments.push_back(a);
            } else if (equals != std::string_view::npos &&
                       (name == "-style" || name == "-stylesheet")) {
                result.qtArguments.push_back(a);
            } else if (equals == std::string_view::npos && contains(kQtWithValue, name)) {
                if (i + 1 >= arguments.size())
                    return error(a + " needs a value");
                result.qtArguments.push_back(a);
                result.qtArguments.push_back(arguments[++i]);
            } else {
                return error("unknown option " + a);
            }
        }
    }
    if (files.size() > 1)
        return error("one file only");
    if (!files.empty())
        result.file = files.front();
    return result;
}

} // namespace kest4
