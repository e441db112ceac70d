// KEST4's start-up as a whole process, ended the moment its first problem is
// painted: the program's own entry and window, plus a watcher that quits.
// Run in the repository root with QFD: bench_startup QFD
#include "Kest4u1.h"
#include "PhraseLabel.h"

#include <QApplication>
#include <QEvent>

#include <cstdlib>

namespace {
class FirstProblemPainted : public QObject {
public:
    explicit FirstProblemPainted(TKest4f1 *window) : window_(window) {}
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Paint && watched == window_->lQ1 &&
            window_->session().SlotKind(0)) {
            // After the paint has been done, not before it.
            QMetaObject::invokeMethod(
                qApp, [] { std::_Exit(0); }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    TKest4f1 *window_;
};
} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    app.setProperty("helpFile", QStringLiteral("KEST4.hlp"));
    TKest4f1 Kest4f1;
    FirstProblemPainted watcher(&Kest4f1);
    Kest4f1.lQ1->installEventFilter(&watcher);
    Kest4f1.show();
    return app.exec();
}
