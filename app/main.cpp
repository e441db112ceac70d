#include "Kest4u1.h"

#include <QApplication>

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    // The help file's bare name; the window's creation puts the program
    // folder before it.
    app.setProperty("helpFile", QStringLiteral("KEST4.hlp"));
    TKest4f1 Kest4f1;
    Kest4f1.show();
    return app.exec();
}
