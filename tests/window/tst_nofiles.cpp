// The program writes no files and keeps nothing from one run to the next:
// the real window with the real desktop, its file dialog used, cancelled and
// confirmed, in a home folder of its own that holds settings Qt's dialog
// would otherwise read back.
#include "../FileSnapshot.h"
#include "Kest4u1.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <deque>
#include <functional>

namespace {

using kest4::test::snapshot;

bool write(const QString &path, const QByteArray &bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Answers the modal windows as they come: file dialogs by the script,
// message boxes by OK.
class ModalAnswers : public QObject {
public:
    std::deque<std::function<void(QFileDialog *)>> dialogs;
    QStringList messages;

    ModalAnswers() {
        connect(&timer_, &QTimer::timeout, this, [this] {
            QWidget *modal = QApplication::activeModalWidget();
            if (auto *dialog = qobject_cast<QFileDialog *>(modal)) {
                if (dialogs.empty()) {
                    dialog->reject();
                    return;
                }
                auto answer = std::move(dialogs.front());
                dialogs.pop_front();
                answer(dialog);
            } else if (auto *box = qobject_cast<QMessageBox *>(modal)) {
                messages << box->text();
                box->accept();
            }
        });
        timer_.start(20);
    }

private:
    QTimer timer_;
};

} // namespace

class TestNoFiles : public QObject {
    Q_OBJECT

public:
    explicit TestNoFiles(QString home) : home_(std::move(home)) {}

private slots:
    void aRunWritesNothingAndReadsNoEarlierRun();

private:
    QString home_;
};

void TestNoFiles::aRunWritesNothingAndReadsNoEarlierRun() {
    const QStringList before = snapshot(home_);
    const bool rootSettingsBefore = QFile::exists("/.config/QtProject.conf");
    QDir::setCurrent(QStringLiteral(KEST4_FIXTURES));

    ModalAnswers answers;
    QFileDialog::ViewMode viewMode = QFileDialog::List;
    QStringList history = {"not read yet"};
    QString folder;
    answers.dialogs.push_back([&](QFileDialog *dialog) {
        viewMode = dialog->viewMode();
        history = dialog->history();
        folder = dialog->directory().absolutePath();
        dialog->reject();
    });
    answers.dialogs.push_back([](QFileDialog *dialog) {
        // As a user would: the name typed, then Enter.
        auto *name = dialog->findChild<QLineEdit *>("fileNameEdit");
        QVERIFY(name);
        name->setText(QDir(QStringLiteral(KEST4_FIXTURES)).absoluteFilePath("set.txt"));
        QTest::keyClick(name, Qt::Key_Return);
    });
    {
        TKest4f1 window;
        window.show();
        QTRY_COMPARE(answers.messages.size(), 1); // the first round was cancelled
        window.Startround1->trigger();
        QTRY_VERIFY2(window.session().hasProblem(), qPrintable(answers.messages.join("/")));
        window.mQuit1->trigger();
    }
    // The settings an earlier run would have left are not read...
    QCOMPARE(viewMode, QFileDialog::Detail);
    QVERIFY2(!history.contains("/") && !history.contains("/tmp"), qPrintable(history.join(" ")));
    QCOMPARE(folder, QDir(QStringLiteral(KEST4_FIXTURES)).absoluteFilePath("data"));
    // ...and nothing at all is written.
    QCOMPARE(snapshot(home_), before);
    if (!rootSettingsBefore)
        QVERIFY(!QFile::exists("/.config/QtProject.conf"));
}

int main(int argc, char **argv) {
    // A home of the test's own, before Qt looks at it, holding the settings
    // Qt's file dialog keeps: another view, folder and history.
    QTemporaryDir home;
    const QByteArray path = QFile::encodeName(home.path());
    qputenv("HOME", path);
    for (const char *name :
         {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"})
        qputenv(name, path + "/" + name);
    if (!write(home.path() + "/XDG_CONFIG_HOME/QtProject.conf",
               "[FileDialog]\nviewMode=List\nlastVisited=file:///\nhistory=file:///, "
               "file:///tmp\n"))
        return 1;
    QApplication app(argc, argv);
    TestNoFiles test(home.path());
    return QTest::qExec(&test, argc, argv);
}

#include "tst_nofiles.moc"
