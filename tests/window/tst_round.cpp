#include "FakeDesktop.h"

#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QProgressDialog>
#include <QSet>
#include <QTemporaryDir>

#include <QTest>
#include <chrono>
#include <cstdio>
#include <thread>
#include <unistd.h>

namespace {

const QString kCancelled = QStringLiteral(
    "You have to select a file of phrases. You appear to have cancelled the selection process. "
    "Click Start Round.");
const QString kBadData = QStringLiteral(
    "The data in your phrases file is VERY bad... You should have many lines beginning 'r' and "
    "many beginning 'w', but you seem to be lacking even one of one, the other, or both. (One of "
    "each must appear before the 26th line of the file.)");
const QString kUnknownClp = QStringLiteral(
    "There is an unrecognised clp, either on the command line or in KEST4ini.txt on a clp: line");

QStringList phraseTexts(const Session &s) {
    QStringList out;
    for (QLabel *l : s.phrases())
        out << l->text();
    return out;
}

QString fixturesParent() {
    QDir dir(QStringLiteral(KEST4_FIXTURES));
    dir.cdUp();
    return dir.path();
}

// A click and a key press as the window system queues them: delivered only
// once the program turns to its events again.
void postMouse(QEvent::Type type, QWidget *widget) {
    const QPointF local(widget->rect().center());
    const bool press = type == QEvent::MouseButtonPress;
    QCoreApplication::postEvent(
        widget, new QMouseEvent(type, local, widget->mapToGlobal(local), Qt::LeftButton,
                                press ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier));
}
void postClick(QWidget *widget, QPoint at) {
    const QPointF local(at);
    const QPointF global(widget->mapToGlobal(at));
    QCoreApplication::postEvent(widget,
                                new QMouseEvent(QEvent::MouseButtonPress, local, global,
                                                Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(widget,
                                new QMouseEvent(QEvent::MouseButtonRelease, local, global,
                                                Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
}
void postClick(QWidget *widget) {
    postClick(widget, widget->rect().center());
}
void postKey(QWidget *widget, Qt::Key key, const QString &text) {
    QCoreApplication::postEvent(widget, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, text));
    QCoreApplication::postEvent(widget,
                                new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, text));
}

// A file of `bytes` bytes of right and wrong lines, in `dir`.
QString bigFile(const QTemporaryDir &dir, qsizetype bytes) {
    const QString path = dir.filePath("big.txt");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    QByteArray text;
    while (text.size() < bytes)
        text += "rright phrase\nwwrong phrase|why\n";
    file.write(text);
    return path;
}

// Runs a test from another folder and returns to the old one afterwards.
class InFolder {
public:
    explicit InFolder(const QString &folder) : previous_(QDir::currentPath()) {
        QDir::setCurrent(folder);
    }
    ~InFolder() { QDir::setCurrent(previous_); }

private:
    QString previous_;
};

} // namespace

class TestRound : public QObject {
    Q_OBJECT

private slots:
    void startWithoutClpsAndCancel();
    void theFirstRoundStartsOnce();
    void aChosenFileGivesTheFirstProblem();
    void everyRoundReadsTheFileAgain();
    void cancellingALaterRoundKeepsTheProblem();
    void badData();
    void directFile();
    void aRoundIsPaintedOnlyWithItsOwnProblem();
    void directFileMissingEndsTheProgram();
    void directFileWithFolderAndName();
    void directFileAfterBadData();
    void clpMessagesComeBeforeTheWindow();
    void directFileWithALatin1Name_data();
    void directFileWithALatin1Name();
    void directFileThatCannotBeReachedIsNotMissing();
    void directFileIsReadAgainUntilALoadWorks();
    void cancellingALoad();
    void closingOrQuittingDuringALoad_data();
    void closingOrQuittingDuringALoad();
    void inputDuringALoadIsDropped_data();
    void inputDuringALoadIsDropped();
    void aMessageAfterALoadComesOnceTheQueuedInputIsGone_data();
    void aMessageAfterALoadComesOnceTheQueuedInputIsGone();
    void aSlowReadShowsProgressSoonAndCancelsAtOnce();
    void noRoundStartInsideALoad();
};

void TestRound::startWithoutClpsAndCancel() {
    Session s;
    QVERIFY(s.desktop->messages.isEmpty());
    QCOMPARE(s.window->session().targetLetter(), 'r');
    QVERIFY(s.show());
    QCOMPARE(s.desktop->dialogs.size(), 1);
    const kest4::QuestionFileDialog &dialog = s.desktop->dialogs.first();
    QCOMPARE(dialog.title, QString("Select a question set"));
    QCOMPARE(dialog.initialFolder, QString("data/"));
    QCOMPARE(dialog.fileName, QString("Kest4Q1d.TXT"));
    QCOMPARE(s.desktop->messageTexts(), QStringList{kCancelled});
    QCOMPARE(s.desktop->messages.first().at, std::optional<QPoint>(s.messagePlace()));
    QCOMPARE(s.window->laPDone->text(), QString("0"));
    QCOMPARE(s.window->laClUsed->text(), QString("0"));
    QCOMPARE(s.window->laPerRt->text(), QString("- - -"));
    QCOMPARE(s.window->lRightWrong->text(), QString("Hi!"));
    QCOMPARE(phraseTexts(s), (QStringList{"<Option 1>", "<Option 2>", "<Option 3>", "<Option 4>"}));
    for (QLabel *l : s.helps())
        QVERIFY(l->text().isEmpty());
    QVERIFY(s.questionFile().isEmpty());
    // Start round opens the dialog again.
    s.window->Startround1->trigger();
    QCOMPARE(s.desktop->dialogs.size(), 2);
}

void TestRound::theFirstRoundStartsOnce() {
    Session s;
    QVERIFY(s.show());
    QCOMPARE(s.desktop->dialogs.size(), 1);
    // Leaving the window and coming back, or showing it again, starts nothing.
    QEvent deactivate(QEvent::ActivationChange);
    QCoreApplication::sendEvent(s.window.get(), &deactivate);
    s.window->hide();
    s.window->show();
    s.window->activateWindow();
    QTest::qWait(50);
    QCOMPARE(s.desktop->dialogs.size(), 1);
    QCOMPARE(s.desktop->messages.size(), 1);
}

void TestRound::aChosenFileGivesTheFirstProblem() {
    Session s({}, {fixture("set.txt")});
    QVERIFY(s.show());
    QVERIFY(s.desktop->messages.isEmpty());
    QCOMPARE(s.questionFile(), fixture("set.txt"));
    QCOMPARE(s.window->session().LastIndex(), 7);
    QVERIFY(s.rightSlot() >= 0);
    QCOMPARE(QApplication::focusWidget(), s.window->Button1);
}

void TestRound::everyRoundReadsTheFileAgain() {
    QTemporaryDir dir;
    const QString path = dir.filePath("grow.txt");
    QFile::copy(fixture("set.txt"), path);
    Session s({}, {path, path});
    QVERIFY(s.show());
    QCOMPARE(s.window->session().LastIndex(), 7);
    s.clickButton(s.rightSlot());
    s.clickButton(s.wrongSlot());
    QFile f(path);
    QVERIFY(f.open(QIODevice::Append));
    f.write("rright five\n");
    f.close();
    s.window->Startround1->trigger();
    QCOMPARE(s.desktop->dialogs.size(), 2);
    QCOMPARE(s.window->session().LastIndex(), 8);
    QCOMPARE(s.window->laPDone->text(), QString("0"));
    QCOMPARE(s.window->laClUsed->text(), QString("0"));
    QCOMPARE(s.window->lRightWrong->text(), QString("Hi!"));
}

void TestRound::cancellingALaterRoundKeepsTheProblem() {
    Session s({}, {fixture("set.txt")});
    QVERIFY(s.show());
    s.clickButton(s.rightSlot());
    const QStringList shown = phraseTexts(s);
    s.window->Startround1->trigger(); // cancelled
    QCOMPARE(s.desktop->messageTexts(), QStringList{kCancelled});
    QCOMPARE(phraseTexts(s), shown);
    QCOMPARE(s.window->session().LastIndex(), 7);
    QCOMPARE(s.questionFile(), fixture("set.txt"));
    QCOMPARE(s.window->laPDone->text(), QString("0"));
    QCOMPARE(s.window->laPerRt->text(), QString("- - -"));
    // The problem on screen still takes clicks.
    s.clickButton(s.rightSlot());
    QCOMPARE(s.window->laPDone->text(), QString("1"));
}

void TestRound::badData() {
    Session s({}, {fixture("set.txt"), fixture("rightonly.txt"), fixture("set.txt")});
    QVERIFY(s.show());
    const QStringList shown = phraseTexts(s);
    s.window->Startround1->trigger();
    QCOMPARE(s.desktop->messageTexts(), QStringList{kBadData});
    QCOMPARE(s.desktop->messages.first().at, std::optional<QPoint>(s.messagePlace()));
    // The rejected lines are loaded; the old problem stays on screen.
    QCOMPARE(s.window->session().LastIndex(), 2);
    QCOMPARE(s.questionFile(), fixture("rightonly.txt"));
    QCOMPARE(phraseTexts(s), shown);
    QCOMPARE(s.window->lRightWrong->text(), QString("Hi!"));
    // A right click on it asks the rejected list for a problem: none.
    s.clickButton(s.rightSlot());
    QCOMPARE(s.desktop->messages.size(), 2);
    QVERIFY(s.desktop->messages.last().text.startsWith("ClickRight cannot be played"));
    QCOMPARE(s.window->session().SlotKind(0), '\0');
    // The next round opens the dialog again.
    s.window->Startround1->trigger();
    QCOMPARE(s.desktop->dialogs.size(), 3);
    QVERIFY(s.rightSlot() >= 0);
}

void TestRound::directFile() {
    InFolder here(QStringLiteral(KEST4_FIXTURES));
    Session s({"QFD"});
    QVERIFY(s.show());
    QVERIFY(s.desktop->dialogs.isEmpty());
    QVERIFY(s.desktop->messages.isEmpty());
    QCOMPARE(s.questionFile(), QString("data/Kest4Q1d.TXT"));
    QCOMPARE(s.desktop->reads.size(), 1);
    QVERIFY(s.slotStartingWith("right d") >= 0);
    s.clickButton(s.rightSlot());
    // Start round: no dialog, no second read, the score from zero.
    s.window->Startround1->trigger();
    QVERIFY(s.desktop->dialogs.isEmpty());
    QCOMPARE(s.desktop->reads.size(), 1);
    QCOMPARE(s.window->laPDone->text(), QString("0"));
    QVERIFY(s.rightSlot() >= 0);
}

// The window is painted once the new round's problem is set out: never with
// the design captions at start-up, nor with the problem of the round before.
void TestRound::aRoundIsPaintedOnlyWithItsOwnProblem() {
    class PaintedTexts : public QObject {
    public:
        QStringList texts;
        bool eventFilter(QObject *watched, QEvent *event) override {
            if (event->type() == QEvent::Paint)
                texts << static_cast<QLabel *>(watched)->text();
            return false;
        }
    } painted;
    InFolder here(QStringLiteral(KEST4_FIXTURES));
    Session s({"QFD"});
    for (QLabel *phrase : s.phrases())
        phrase->installEventFilter(&painted);
    QVERIFY(s.show());
    QTRY_COMPARE(painted.texts.size(), 4);
    QCOMPARE(painted.texts, phraseTexts(s));
    s.window->hide();

    // Later rounds, each reading its file again.
    Session later({}, {fixture("set.txt"), fixture("set.txt"), fixture("set.txt")});
    for (QLabel *phrase : later.phrases())
        phrase->installEventFilter(&painted);
    QVERIFY(later.show());
    for (int round = 0; round < 2; ++round) {
        painted.texts.clear();
        later.window->Startround1->trigger();
        QTRY_VERIFY(painted.texts.size() >= 4);
        QTest::qWait(20);
        for (const QString &text : painted.texts)
            QVERIFY2(phraseTexts(later).contains(text), qPrintable(text));
    }
}

void TestRound::directFileMissingEndsTheProgram() {
    QTemporaryDir empty;
    InFolder here(empty.path());
    Session s({"QFD"});
    QVERIFY(s.show());
    QCOMPARE(s.desktop->messages.size(), 1);
    QCOMPARE(s.desktop->messages.first().text,
             QString("The question file you wanted (data/Kest4Q1d.TXT) does not exist. You need "
                     "to change the clps in the command line or in KEST4ini.txt. Program will "
                     "terminate."));
    QCOMPARE(s.desktop->messages.first().at, std::nullopt);
    QCOMPARE(s.desktop->endRequests, 1);
    QVERIFY(s.desktop->dialogs.isEmpty());
    QVERIFY(s.desktop->reads.isEmpty());
    QCOMPARE(phraseTexts(s), (QStringList{"<Option 1>", "<Option 2>", "<Option 3>", "<Option 4>"}));
}

// QP keeps only the first 35 characters, so the folder is given relative to
// the current one: the fixtures' absolute path depends on where the tree lies.
void TestRound::directFileWithFolderAndName() {
    InFolder here(fixturesParent());
    Session s({"QFD", "QP:fixtures", "QF:tworight.txt"});
    QVERIFY(s.show());
    QCOMPARE(s.questionFile(), QString("fixtures/tworight.txt"));
    QVERIFY(s.desktop->messages.isEmpty());
    QVERIFY(s.rightSlot() >= 0);
}

void TestRound::directFileAfterBadData() {
    InFolder here(fixturesParent());
    Session s({"qfd", "qp:fixtures", "qf:rightonly.txt"});
    QVERIFY(s.show());
    QCOMPARE(s.desktop->messageTexts(), QStringList{kBadData});
    // The next round uses the rejected list without reading it again.
    s.window->Startround1->trigger();
    QCOMPARE(s.desktop->reads.size(), 1);
    QCOMPARE(s.desktop->messages.size(), 2);
    QVERIFY(s.desktop->messages.last().text.startsWith("ClickRight cannot be played"));
}

void TestRound::clpMessagesComeBeforeTheWindow() {
    Session s({"XYZ", "SIC", "QP:sets"});
    QCOMPARE(s.desktop->messageTexts(), QStringList{kUnknownClp});
    QCOMPARE(s.desktop->messages.first().at, std::nullopt);
    QVERIFY(!s.desktop->messages.first().windowShown);
    QVERIFY(s.show());
    QCOMPARE(s.desktop->dialogs.first().initialFolder, QString("sets/"));
}

void TestRound::noRoundStartInsideALoad() {
    Session s({}, {fixture("set.txt"), fixture("set.txt")});
    int nested = 0;
    s.desktop->onRead = [&] {
        if (nested++ == 0)
            s.window->StartRoundClick();
    };
    QVERIFY(s.show());
    QCOMPARE(s.desktop->dialogs.size(), 1);
    QCOMPARE(s.desktop->reads.size(), 1);
    QVERIFY(s.rightSlot() >= 0);
}

void TestRound::directFileWithALatin1Name_data() {
    QTest::addColumn<bool>("present");
    QTest::newRow("present") << true;
    QTest::newRow("missing") << false;
}

void TestRound::directFileWithALatin1Name() {
    QFETCH(bool, present);
    QTemporaryDir dir;
    InFolder here(dir.path());
    const QByteArray name = "caf\xE9.txt";
    if (present) {
        QFile set(fixture("set.txt"));
        QVERIFY(set.open(QIODevice::ReadOnly));
        const QByteArray text = set.readAll();
        FILE *out = std::fopen(name.constData(), "wb");
        QVERIFY(out);
        QCOMPARE(std::fwrite(text.constData(), 1, std::size_t(text.size()), out),
                 std::size_t(text.size()));
        std::fclose(out);
    }
    Session s(Session::Bytes{}, {"QFD", "QP:", "QF:" + name});
    QVERIFY(s.show());
    QCOMPARE(s.window->QuestionFile(), name.toStdString());
    if (present) {
        QVERIFY(s.desktop->messages.isEmpty());
        QVERIFY(s.rightSlot() >= 0);
        QCOMPARE(s.desktop->loads, QStringList{QString::fromUtf8("caf\u00E9.txt")});
    } else {
        // The name as it can be read, not as Qt would guess it.
        QCOMPARE(s.desktop->messageTexts(),
                 QStringList{QString::fromUtf8("The question file you wanted (caf\u00E9.txt) does "
                                               "not exist. You need to change the clps in the "
                                               "command line or in KEST4ini.txt. Program will "
                                               "terminate.")});
        QCOMPARE(s.desktop->endRequests, 1);
    }
}

void TestRound::directFileThatCannotBeReachedIsNotMissing() {
    InFolder here(QStringLiteral(KEST4_FIXTURES));
    Session s({"QFD", "QF:set.txt", "QP:"});
    s.desktop->unreadable << "set.txt";
    QVERIFY(s.show());
    // The system's reason, in the error box; the program goes on.
    QCOMPARE(s.desktop->messages.size(), 1);
    QVERIFY(s.desktop->messages.first().error);
    QVERIFY(s.desktop->messages.first().text.contains("set.txt"));
    QVERIFY(s.desktop->messages.first().text.contains("Permission denied"));
    QCOMPARE(s.desktop->endRequests, 0);
    QVERIFY(!s.window->session().loaded());
}

void TestRound::directFileIsReadAgainUntilALoadWorks() {
    InFolder here(QStringLiteral(KEST4_FIXTURES));
    Session s({"QFD", "QF:set.txt", "QP:"});
    s.desktop->unreadable << "set.txt";
    QVERIFY(s.show());
    s.desktop->messages.clear();
    // A mode change says what helps: a round start reads the file again.
    s.window->ClickWrong1->trigger();
    QCOMPARE(s.desktop->messages.size(), 1);
    QVERIFY(s.desktop->messages.first().text.endsWith(
        "no question file has been loaded yet. Choose Start round."));
    s.window->ClickRight1->trigger();
    s.desktop->messages.clear();
    s.window->Startround1->trigger();
    QCOMPARE(s.desktop->reads.size(), 2);
    QCOMPARE(s.desktop->messages.size(), 1);
    QVERIFY(s.desktop->messages.first().error);
    // The file mended, Start round plays it.
    s.desktop->unreadable.clear();
    s.desktop->messages.clear();
    s.window->Startround1->trigger();
    QCOMPARE(s.desktop->reads.size(), 3);
    QVERIFY(s.desktop->messages.isEmpty());
    QVERIFY(s.rightSlot() >= 0);
    // Once loaded, the direct file is not read again.
    s.window->Startround1->trigger();
    QCOMPARE(s.desktop->reads.size(), 3);
    QVERIFY(s.rightSlot() >= 0);
}

void TestRound::cancellingALoad() {
    Session s({}, {fixture("set.txt"), fixture("tworight.txt")});
    QVERIFY(s.show());
    s.clickButton(s.rightSlot());
    const QStringList shown = phraseTexts(s);
    bool inputTaken = true;
    s.desktop->onProgress = [&] {
        // While the file is read, only Quit answers.
        inputTaken = s.window->canvas()->isEnabled() || s.window->Startround1->isEnabled() ||
                     s.window->mOptions1->menuAction()->isEnabled() ||
                     s.window->mAbout2->isEnabled() || s.window->mHelp->isEnabled() ||
                     !s.window->mQuit1->isEnabled();
    };
    s.desktop->cancelLoad = true;
    s.window->Startround1->trigger();
    QVERIFY(!inputTaken);
    // As a cancelled dialog: the cancel message, the list and problem as they were.
    QCOMPARE(s.desktop->messageTexts(), QStringList{kCancelled});
    QCOMPARE(s.window->session().LastIndex(), 7);
    QCOMPARE(phraseTexts(s), shown);
    QCOMPARE(s.window->laPDone->text(), QString("0"));
    QVERIFY(s.window->canvas()->isEnabled());
    QVERIFY(s.window->Startround1->isEnabled());
    QVERIFY(s.window->mOptions1->menuAction()->isEnabled());
    s.clickButton(s.rightSlot());
    QCOMPARE(s.window->laPDone->text(), QString("1"));
}

void TestRound::closingOrQuittingDuringALoad_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("quit");
    QTest::newRow("window closed") << "close" << false;
    QTest::newRow("Quit") << "trigger" << true;
    QTest::newRow("Quit clicked in the menu bar") << "click" << true;
    QTest::newRow("Quit clicked, the click queued") << "queued click" << true;
}

void TestRound::closingOrQuittingDuringALoad() {
    QFETCH(QString, how);
    QFETCH(bool, quit);
    Session s({}, {fixture("set.txt"), fixture("tworight.txt")});
    QVERIFY(s.show());
    const QStringList shown = phraseTexts(s);
    s.desktop->progress.clear();
    s.desktop->onProgress = [&] {
        const QPoint quitPlace = s.window->MainMenu1->actionGeometry(s.window->mQuit1).center();
        if (how == "trigger")
            s.window->mQuit1->trigger();
        else if (how == "click")
            QTest::mouseClick(s.window->MainMenu1, Qt::LeftButton, {}, quitPlace);
        else if (how == "queued click")
            postClick(s.window->MainMenu1, quitPlace);
        else
            s.window->close();
    };
    s.window->Startround1->trigger();
    // The read stops at once; nothing more is shown. (A click still queued
    // when the read ends is seen only once the new list is set out, in the
    // window that it closes.)
    QVERIFY(s.desktop->messages.isEmpty());
    QCOMPARE(s.desktop->progress.size(), 1);
    if (how == "queued click") {
        QCOMPARE(s.window->session().LastIndex(), 4);
    } else {
        QCOMPARE(s.window->session().LastIndex(), 7);
        QCOMPARE(phraseTexts(s), shown);
    }
    QVERIFY(!s.window->isVisible());
    QCOMPARE(s.desktop->endRequests, quit ? 1 : 0);
}

void TestRound::inputDuringALoadIsDropped_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("when");
    // The window system reads input as it comes, and passes it on a turn
    // of the event loop later.
    for (const char *when : {"during the read", "after the last progress", "a turn later"})
        for (const char *input :
             {"click on a phrase", "click on a letter button", "Space on a letter button",
              "a phrase pressed, released after the load",
              "click on a letter button, from the window system"})
            QTest::newRow(qPrintable(QString("%1, %2").arg(input, when))) << input << when;
}

// The learner clicks and types while the file is read and the window shows
// the old problem (and no progress yet, or no more of it). None of it reaches
// the new round, whose first problem the learner has not yet seen.
void TestRound::inputDuringALoadIsDropped() {
    QFETCH(QString, input);
    QFETCH(QString, when);
    Session s({}, {fixture("set.txt"), fixture("set.txt")});
    QVERIFY(s.show());
    s.clickButton(s.wrongSlot());
    QCOMPARE(s.window->laClUsed->text(), QString("1"));
    const auto queueInput = [&] {
        if (input == "click on a phrase") {
            for (QLabel *phrase : s.phrases())
                postClick(phrase);
        } else if (input == "click on a letter button") {
            for (QPushButton *button : s.buttons())
                postClick(button);
        } else if (input == "a phrase pressed, released after the load") {
            for (QLabel *phrase : s.phrases())
                postMouse(QEvent::MouseButtonPress, phrase);
        } else if (input == "click on a letter button, from the window system") {
            // Spontaneous, as the window system's are: such a press gives
            // the focus before any filter sees it.
            for (QPushButton *button : s.buttons())
                QTest::mouseClick(button, Qt::LeftButton);
        } else {
            for (QPushButton *button : s.buttons())
                postKey(button, Qt::Key_Space, " ");
        }
    };
    bool queued = false;
    s.desktop->onRead = [&] {
        if (when == "during the read")
            queueInput();
        else if (when == "a turn later")
            QMetaObject::invokeMethod(s.window.get(), queueInput, Qt::QueuedConnection);
    };
    s.desktop->onProgress = [&] {
        if (when == "after the last progress" && !queued &&
            s.desktop->progress.constLast().first == s.desktop->progress.constLast().second) {
            queued = true;
            queueInput();
        }
    };
    QWidget *const focused = QApplication::focusWidget();
    s.window->Startround1->trigger();
    QVERIFY(when != "after the last progress" || queued);
    QVERIFY(s.rightSlot() >= 0);
    // Nor does it move the focus.
    QCOMPARE(QApplication::focusWidget(), focused);
    // A press dropped during the load makes no click of the release after it.
    if (input == "a phrase pressed, released after the load")
        for (QLabel *phrase : s.phrases())
            postMouse(QEvent::MouseButtonRelease, phrase);
    QTest::qWait(50);
    QCOMPARE(s.window->laClUsed->text(), QString("0"));
    QCOMPARE(s.window->laPDone->text(), QString("0"));
    QCOMPARE(s.window->lRightWrong->text(), QString("Hi!"));
    QVERIFY(s.desktop->messages.isEmpty());
    // Input made once the round has started is taken as ever.
    s.clickPhrase(s.wrongSlot());
    QCOMPARE(s.window->laClUsed->text(), QString("1"));
}

void TestRound::aMessageAfterALoadComesOnceTheQueuedInputIsGone_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("emptySlots"); // the new list set out, without a problem
    QTest::newRow("too few wrong lines for ClickRight")
        << QByteArray("rright a\nwwrong a|x\nwwrong b|y\n") << "ClickRight cannot be played"
        << true;
    QTest::newRow("no wrong line") << QByteArray("rright a\nrright b\n") << kBadData << false;
}

// Why a loaded list gives no problem is told only once the input queued
// during the read has been dropped: none of it may reach the message.
void TestRound::aMessageAfterALoadComesOnceTheQueuedInputIsGone() {
    QFETCH(QByteArray, text);
    QFETCH(QString, message);
    QFETCH(bool, emptySlots);
    QTemporaryDir dir;
    const QString path = dir.filePath("set.txt");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
    file.close();
    Session s({}, {fixture("set.txt"), path});
    QVERIFY(s.show());
    bool queuedInputDelivered = false;
    bool deliveredBeforeTheMessage = false;
    s.desktop->onRead = [&] {
        for (QLabel *phrase : s.phrases())
            postClick(phrase);
        QMetaObject::invokeMethod(
            s.window.get(), [&] { queuedInputDelivered = true; }, Qt::QueuedConnection);
    };
    s.desktop->onMessage = [&] { deliveredBeforeTheMessage = queuedInputDelivered; };
    // What the slots are painted with meanwhile.
    class PaintedTexts : public QObject {
    public:
        QSet<QString> texts;
        bool eventFilter(QObject *watched, QEvent *event) override {
            if (event->type() == QEvent::Paint)
                texts << static_cast<QLabel *>(watched)->text();
            return false;
        }
    } painted;
    for (QLabel *phrase : s.phrases())
        phrase->installEventFilter(&painted);
    const QStringList before = phraseTexts(s);
    s.window->Startround1->trigger();
    QCOMPARE(s.desktop->messages.size(), 1);
    QVERIFY2(s.desktop->messages.first().text.startsWith(message),
             qPrintable(s.desktop->messages.first().text));
    QVERIFY(deliveredBeforeTheMessage);
    // The slots are painted only as they are now: empty when the new list
    // was set out without a problem, else still with the problem before.
    QCOMPARE(phraseTexts(s), emptySlots ? QStringList(4, QString()) : before);
    for (const QString &text : std::as_const(painted.texts))
        QVERIFY2(phraseTexts(s).contains(text), qPrintable(text));
    QCOMPARE(s.window->laClUsed->text(), QString("0"));
}

// A file on a medium that delivers about 100 KB a second: the reads are
// sized so that the progress dialog still comes after about a third of a
// second, and its Cancel ends the read at once.
void TestRound::aSlowReadShowsProgressSoonAndCancelsAtOnce() {
    QTemporaryDir dir;
    const QString big = bigFile(dir, 1'000'000);
    Session s({}, {fixture("set.txt"), big});
    QVERIFY(s.show());
    const QStringList shown = phraseTexts(s);
    s.desktop->realProgressDialog = true;
    s.desktop->readBytes = [](int fd, char *into, std::size_t bytes) {
        std::this_thread::sleep_for(std::chrono::microseconds(10) * static_cast<long>(bytes));
        return static_cast<std::ptrdiff_t>(::read(fd, into, bytes));
    };
    QElapsedTimer clock;
    qint64 shownAt = -1;
    s.desktop->onProgress = [&] {
        auto *dialog = s.window->findChild<QProgressDialog *>("LoadProgress");
        if (shownAt >= 0 || !dialog || !dialog->isVisible())
            return;
        shownAt = clock.elapsed();
        auto *cancel = dialog->findChild<QPushButton *>();
        QVERIFY(cancel);
        QTest::mouseClick(cancel, Qt::LeftButton);
    };
    clock.start();
    s.window->Startround1->trigger();
    const qint64 endedAt = clock.elapsed();
    QVERIFY2(shownAt >= 0, qPrintable(QString("load ended after %1 ms").arg(endedAt)));
    // A third of a second, with room for a busy machine.
    QVERIFY2(shownAt < 1500, qPrintable(QString("dialog after %1 ms").arg(shownAt)));
    QVERIFY2(endedAt - shownAt < 500,
             qPrintable(QString("cancelled after %1 ms").arg(endedAt - shownAt)));
    QCOMPARE(s.desktop->messageTexts(), QStringList{kCancelled});
    QCOMPARE(s.window->session().LastIndex(), 7);
    QCOMPARE(phraseTexts(s), shown);
    QVERIFY(!s.window->findChild<QProgressDialog *>());
}

QTEST_MAIN(TestRound)
#include "tst_round.moc"
