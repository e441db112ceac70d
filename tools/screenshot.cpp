// Makes PNG pictures of the real window in play, for the README and for
// looking at the layout: kest4-screenshot OUTPUT-FOLDER [clps...]
// Run from the repository root so that data/Kest4Q1d.TXT is found; pass QFD
// so that no dialog waits for an answer.
#include "HelpViewer.h"
#include "Kest4u1.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <cstdio>

namespace {

bool save(QWidget *window, const QString &path) {
    QApplication::processEvents();
    const bool ok = window->grab().save(path);
    std::printf("%s %s\n", ok ? "wrote" : "could not write", qPrintable(path));
    return ok;
}

// The slot that shows a phrase of the given kind.
QPushButton *slotOfKind(TKest4f1 &w, char kind) {
    const std::array<QPushButton *, 4> buttons = {w.Button1, w.Button2, w.Button3, w.Button4};
    for (int slot = 0; slot < 4; ++slot)
        if (w.session().SlotKind(slot) == kind)
            return buttons[static_cast<std::size_t>(slot)];
    return nullptr;
}

// Some problems solved, then one wrong click, so that the score, "No!" and an
// explanation show.
void play(TKest4f1 &window, int rightClicks) {
    for (int i = 0; i < rightClicks; ++i)
        if (QPushButton *b = slotOfKind(window, window.session().targetLetter()))
            b->click();
    if (QPushButton *b = slotOfKind(window, window.session().otherLetter()))
        b->click();
}

// The real desktop, but the clps are those after the output folder.
class ScreenshotDesktop : public kest4::QtDesktop {
public:
    std::vector<std::string> parameters() override {
        std::vector<std::string> out;
        for (const QString &argument : QCoreApplication::arguments().mid(2))
            out.push_back(argument.toStdString());
        return out;
    }
};

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: kest4-screenshot OUTPUT-FOLDER [clps...]\n");
        return 2;
    }
    const QDir out(args.at(1));
    TKest4f1 window(std::make_shared<ScreenshotDesktop>());
    window.show();
    int failures = 0;
    QTimer::singleShot(300, [&] {
        play(window, 4);
        failures += !save(&window, out.filePath("clickright.png"));
        window.ClickWrong1->trigger();
        play(window, 2);
        failures += !save(&window, out.filePath("clickwrong.png"));
        window.mAbout2->trigger();
        failures += !save(&window, out.filePath("about.png"));
        kest4::HelpViewer help;
        QString error;
        failures += !help.load(QStringLiteral(KEST4_HELP_SOURCE), &error) ||
                    !save(&help, out.filePath("help.png"));
        QCoreApplication::exit(failures ? 1 : 0);
    });
    return app.exec();
}
