// The set editor at the sizes a teacher's set can reach, offscreen:
//   bench_editor            the check of a 1 MB and a 20 MB set (median of 5),
//                           the time to open the 20 MB set in the window, and
//                           how long a keystroke takes in a 100,000-line set
//                           while its checks run (median and worst of 60)
// One line per figure: "name value unit".
#include "MixText.h"
#include "SetCheck.h"
#include "SetEditor.h"
#include "SetTextEdit.h"
#include "TextCheck.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <vector>

namespace {

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double checkMs(const std::string &bytes) {
    const kest4::SetText opened = kest4::SetText::fromBytes(bytes);
    const std::string shown = opened.shownText();
    std::vector<double> times;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer t;
        t.start();
        const auto result = kest4::checkText(opened, shown);
        times.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    return median(times);
}

class SilentDialogs : public kest4::EditorDialogs {
public:
    Answer unsavedChanges(QWidget *, const QString &) override { return Answer::Discard; }
    Answer changedOnDisk(QWidget *, const QString &, bool) override { return Answer::Cancel; }
    Answer nameReplaced(QWidget *, const QString &, const QString &, bool) override {
        return Answer::Cancel;
    }
    Answer recoveryFound(QWidget *, const QString &) override { return Answer::Cancel; }
    Answer cannotEncode(QWidget *, const QString &) override { return Answer::Cancel; }
    void error(QWidget *, const QString &) override {}
    QString openFileName(QWidget *) override { return {}; }
    QString saveFileName(QWidget *, const QString &) override { return {}; }
};

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::string one = mixText(1 << 20);
    const std::string twenty = mixText(std::size_t{20} << 20);
    std::printf("check_1mb %.2f ms\n", checkMs(one));
    std::printf("check_20mb %.2f ms\n", checkMs(twenty));

    QTemporaryDir dir;
    const std::string path = dir.filePath("set20.txt").toStdString();
    std::ofstream(path, std::ios::binary) << twenty;
    {
        kest4::SetEditor editor(std::make_unique<SilentDialogs>());
        editor.show();
        QElapsedTimer t;
        t.start();
        editor.openFile(path);
        QCoreApplication::processEvents();
        std::printf("open_20mb %.2f ms\n", double(t.nsecsElapsed()) / 1e6);
    }

    // A set of 100,000 lines: keystrokes while its checks run.
    std::string lines;
    for (int i = 0; i < 100000; ++i)
        lines += (i % 2 ? "rThe phrase number " : "wThe phrase numbr ") + std::to_string(i) +
                 (i % 2 ? "\n" : "|number\n");
    const std::string hundred = dir.filePath("set100k.txt").toStdString();
    std::ofstream(hundred, std::ios::binary) << lines;
    kest4::SetEditor editor(std::make_unique<SilentDialogs>());
    editor.check()->setDelay(5); // checks start while typing goes on
    editor.show();
    editor.openFile(hundred);
    QSignalSpy shown(&editor, &kest4::SetEditor::checkShown);
    shown.wait(30000);
    editor.textEdit()->goToLine(50000);
    std::vector<double> keys;
    for (int i = 0; i < 60; ++i) {
        QElapsedTimer t;
        t.start();
        QTest::keyClick(editor.textEdit(), Qt::Key_X);
        QCoreApplication::processEvents();
        keys.push_back(double(t.nsecsElapsed()) / 1e3);
        QTest::qWait(10);
    }
    std::printf("keystroke_100k_median %.0f us\n", median(keys));
    std::printf("keystroke_100k_worst %.0f us\n", *std::max_element(keys.begin(), keys.end()));
    std::printf("check_100k_lines %.2f ms\n", checkMs(lines));
    return 0;
}
