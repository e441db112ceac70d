#include "Clps.h"
#include "Desktop.h"
#include "Kest4u1.h"
#include "SessionBus.h"
#include "Texts.h"

#include <QApplication>

#include <cstdlib>

int main(int argc, char **argv) {
    // Every parameter after the program's name is a clp, taken as bytes. Qt
    // is given the program's name alone, so none of its own options (-style,
    // -reverse, -platform, ...) can act on one; the platform and display come
    // from the environment.
    kest4::setProgramParameters(kest4::commandLineParameters(argc, argv));
    // Before Qt looks for the session bus (accessibility, the platform
    // theme): with no bus given, none may be started on the X display, so
    // the user's own bus or none at all.
    if (const auto bus = kest4::sessionBusAddress(std::getenv("DBUS_SESSION_BUS_ADDRESS"),
                                                  std::getenv("XDG_RUNTIME_DIR")))
        ::setenv("DBUS_SESSION_BUS_ADDRESS", bus->c_str(), 1);
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    // Named before anything can show a message box, so every box is titled alike.
    QCoreApplication::setApplicationName(QString::fromLatin1(
        kest4::kApplicationName.data(), static_cast<qsizetype>(kest4::kApplicationName.size())));
    // The help file's bare name; the window's creation puts the program
    // folder before it.
    app.setProperty("helpFile", QStringLiteral("KEST4.hlp"));
    TKest4f1 Kest4f1;
    Kest4f1.show();
    return app.exec();
}
