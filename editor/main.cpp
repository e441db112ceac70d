// kest4-edit: the set editor. `kest4-edit [FILE]` opens FILE, or a new set.

#include "EndSignals.h"
#include "SessionBus.h"
#include "SetEditor.h"
#include "Settings.h"

#include <QApplication>

#include <csignal>
#include <cstdlib>
#include <string>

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
    // The file's name is taken as bytes, before Qt could claim any argument.
    const std::string file = argc > 1 ? std::string(argv[1]) : std::string();
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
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

    if (!file.empty())
        editor.openFile(file);
    else
        editor.offerUntitledRecovery();
    int status = endedWith;
    if (status == 0) {
        editor.show();
        status = app.exec();
    }
    running = nullptr;
    return status;
}
