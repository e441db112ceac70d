// kest4-edit: the set editor. `kest4-edit [FILE]` opens FILE, or a new set;
// `kest4-edit --help` tells the rest.

#include "EditArguments.h"
#include "EndSignals.h"
#include "SessionBus.h"
#include "SetEditor.h"
#include "Settings.h"

#include <QApplication>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

// The editor while it runs, for the one way out Qt gives no event for: the
// connection to the X server broken (the client killed by xkill, the server
// gone), where Qt ends the process with exit().
kest4::SetEditor *running = nullptr;

void keepTextAtExit() {
    if (running)
        running->keepUnsavedText();
}

} // namespace

int main(int argc, char **argv) {
    // As the drill: with no session bus given, none is started on the display.
    if (const auto bus = kest4::sessionBusAddress(std::getenv("DBUS_SESSION_BUS_ADDRESS"),
                                                  std::getenv("XDG_RUNTIME_DIR")))
        ::setenv("DBUS_SESSION_BUS_ADDRESS", bus->c_str(), 1);
    // The arguments are taken as bytes, before Qt could claim any; Qt is
    // given its own options alone.
    const kest4::EditArguments arguments =
        kest4::parseEditArguments(std::vector<std::string>(argv + 1, argv + argc));
    switch (arguments.action) {
    case kest4::EditArguments::Action::Help:
        std::fputs(kest4::editUsage().data(), stdout);
        return std::fflush(stdout) == 0 ? 0 : kest4::kEditUsageError;
    case kest4::EditArguments::Action::Version:
        std::fputs(kest4::editVersion().c_str(), stdout);
        return std::fflush(stdout) == 0 ? 0 : kest4::kEditUsageError;
    case kest4::EditArguments::Action::Error:
        std::fprintf(stderr, "kest4-edit: %s\n%s", arguments.error.c_str(),
                     kest4::editUsage().data());
        return kest4::kEditUsageError;
    case kest4::EditArguments::Action::Edit:
        break;
    }
    const std::string &file = arguments.file;
    std::vector<char *> qtArgv{argv[0]};
    std::vector<std::string> qtArguments = arguments.qtArguments;
    for (std::string &a : qtArguments)
        qtArgv.push_back(a.data());
    qtArgv.push_back(nullptr);
    int qtArgc = static_cast<int>(qtArgv.size()) - 1;
    QApplication app(qtArgc, qtArgv.data());
    QCoreApplication::setApplicationName(QStringLiteral("KEST4 Set Editor"));
    // Writes no settings and no dialog state.
    kest4::keepNoSettings();
    kest4::SetEditor editor;

    // Asked to end by a signal (the desktop's shutdown, a closed terminal,
    // Ctrl+C), or the window taken away by another program: the unsaved
    // text is kept beside the set, then the editor ends. Whatever question
    // is open at that moment is answered Cancel.
    int endedWith = 0;
    const auto endNow = [&](int status) {
        if (endedWith != 0)
            return;
        endedWith = status;
        editor.keepUnsavedText();
        QCoreApplication::exit(status);
    };
    kest4::EndSignals ending({SIGTERM, SIGHUP, SIGINT});
    QObject::connect(&ending, &kest4::EndSignals::received, &editor,
                     [&](int signalNumber) { endNow(128 + signalNumber); });
    auto *takenAway = new kest4::WindowTakenAway(&editor);
    QObject::connect(takenAway, &kest4::WindowTakenAway::taken, &editor, [&] { endNow(1); });
    running = &editor;
    std::atexit(keepTextAtExit);

    struct stat st {};
    if (file.empty())
        editor.offerUntitledRecovery();
    else if (::lstat(file.c_str(), &st) != 0 && errno == ENOENT)
        editor.newSetNamed(file); // made when it is saved, as editors do
    else
        editor.openFile(file);
    int status = endedWith;
    if (status == 0) {
        editor.show();
        status = app.exec();
    }
    running = nullptr;
    return status;
}
