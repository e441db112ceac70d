#include "Clps.h"
#include "Desktop.h"
#include "Kest4u1.h"
#include "Texts.h"

#include <QApplication>

int main(int argc, char **argv) {
    // Every parameter after the program's name is a clp, taken as bytes. Qt
    // is given the program's name alone, so none of its own options (-style,
    // -reverse, -platform, ...) can act on one; the platform and display come
    // from the environment.
    kest4::setProgramParameters(kest4::commandLineParameters(argc, argv));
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
