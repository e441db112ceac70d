// The yardstick for start-up: a Qt Widgets program that shows one window
// with one label and ends the moment the label has been painted.
#include <QApplication>
#include <QEvent>
#include <QLabel>

#include <cstdlib>

namespace {
class Painted : public QObject {
public:
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::Paint)
            QMetaObject::invokeMethod(
                qApp, [] { std::_Exit(0); }, Qt::QueuedConnection);
        return false;
    }
};
} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    QLabel label(QStringLiteral("A phrase"));
    Painted painted;
    label.installEventFilter(&painted);
    label.show();
    return app.exec();
}
