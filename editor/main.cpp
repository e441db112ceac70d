// kest4-edit: the set editor. `kest4-edit [FILE]` opens FILE, or a new set.

#include "EndSignals.h"
#include "SessionBus.h"
#include "SetEditor.h"
#include "Settings.h"

#include <QApplication>

#include <csignal>
#include <cstdlib>
#include <string>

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
    // Ctrl+C): the unsaved text is kept beside the set, then the editor
    // ends, as a signal would have ended it. Whatever question is open at
    // that moment is answered Cancel.
    int endedBy = 0;
    kest4::EndSignals ending({SIGTERM, SIGHUP, SIGINT});
    QObject::connect(&ending, &kest4::EndSignals::received, &editor, [&](int signalNumber) {
        if (endedBy != 0)
            return;
        endedBy = signalNumber;
        editor.keepUnsavedText();
        QCoreApplication::exit(128 + signalNumber);
    });

    if (!file.empty())
        editor.openFile(file);
    if (endedBy != 0)
        return 128 + endedBy;
    editor.show();
    return app.exec();
}
