// From a right click to the next problem on screen, with a large list loaded:
//   bench_click FILE [CLICKS]     prints the median and 90th percentile in µs
// The window opens FILE directly (QFD); each right click is timed until the
// events it caused, the repaint included, have been handled.
#include "Kest4u1.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPushButton>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
// The real desktop, with the clps that open the file directly.
class DirectDesktop : public kest4::QtDesktop {
public:
    explicit DirectDesktop(QString name) : name_(std::move(name)) {}
    std::vector<std::string> parameters() override {
        return {"QFD", "QP:", "QF:" + name_.toStdString()};
    }

private:
    QString name_;
};
} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_click FILE [CLICKS]\n");
        return 2;
    }
    const QFileInfo file(QString::fromLocal8Bit(argv[1]));
    const int clicks = argc > 2 ? std::atoi(argv[2]) : 2000;
    QDir::setCurrent(file.absolutePath());
    TKest4f1 window(std::make_shared<DirectDesktop>(file.fileName()));
    window.show();
    while (!window.session().SlotKind(0))
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    std::printf("lines %d\n", window.session().list().count());

    const std::array<QPushButton *, 4> buttons = {window.Button1, window.Button2, window.Button3,
                                                  window.Button4};
    std::vector<double> micros;
    micros.reserve(static_cast<std::size_t>(clicks));
    for (int n = 0; n < clicks; ++n) {
        QPushButton *right = nullptr;
        for (int slot = 0; slot < 4; ++slot)
            if (window.session().SlotKind(slot) == window.session().targetLetter())
                right = buttons[static_cast<std::size_t>(slot)];
        QElapsedTimer timer;
        timer.start();
        right->click();
        QApplication::processEvents();
        micros.push_back(static_cast<double>(timer.nsecsElapsed()) / 1000.0);
    }
    std::sort(micros.begin(), micros.end());
    std::printf("median_us %.1f p90_us %.1f problems %d\n", micros[micros.size() / 2],
                micros[micros.size() * 9 / 10], window.session().score().ProblemsDone);
    return 0;
}
