// The real kest4-edit on an X server of the test's own, typed at as a
// teacher types: made to end by a signal with text not saved, it keeps that
// text beside the set and ends as the signal would have ended it; the next
// open offers the text back; a save or a close leaves nothing behind.
#include "../XServer.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

// A Windows-1252 set with CR LF line ends, so that what is kept (UTF-8, the
// text as shown) and what is saved (the file's own bytes) differ.
const QByteArray kSet = "; A set of two\r\n+The caf\xe9 is open.\r\n-The caf\xe9 are open.\r\n";
// As the editor shows it: no line end after the last line.
const QString kShown = QString::fromUtf8("; A set of two\n+The café is open.\n-The café are open.");
// Typed at the end, one line after another.
const QStringList kTyped = {"+A typed line.", "-A typed lines."};
const QString kKept = kShown + "\n" + kTyped.join("\n");
// The set saved with them: new lines take the file's encoding and line end.
const QByteArray kSaved = kSet + kTyped.join("\r\n").toLatin1() + "\r\n";

const QString kMainTitle = QStringLiteral("set.txt - KEST4 Set Editor");
const QString kModifiedTitle = QStringLiteral("set.txt* - KEST4 Set Editor");
// Titles as xdotool matches them: the editor's window, whatever set it
// holds; its questions, which carry its name alone.
const QString kMainWindow = QStringLiteral(" - KEST4 Set Editor$");
const QString kQuestion = QStringLiteral("^KEST4 Set Editor$");
// Qt's own Discard button has no mnemonic; from Save, the default, Tab
// reaches it in the generic theme's button order.
const QStringList kDiscardUnsaved = {"Tab", "space"};

constexpr int kWaitMs = 20000;

QByteArray readAll(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

QStringList entries(const QString &folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                  QDir::NoDotAndDotDot);
}

// What tells a file left alone: the same file, changed at the same moment,
// holding the same bytes.
struct FileState {
    ino_t inode = 0;
    timespec changed{};
    QByteArray bytes;
    bool operator==(const FileState &other) const {
        return inode == other.inode && changed.tv_sec == other.changed.tv_sec &&
               changed.tv_nsec == other.changed.tv_nsec && bytes == other.bytes;
    }
};

FileState stateOf(const QString &path) {
    FileState state;
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) == 0) {
        state.inode = st.st_ino;
        state.changed = st.st_mtim;
    }
    state.bytes = readAll(path);
    return state;
}

} // namespace

class TestEditProcess : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void aSignalKeepsTheUnsavedText_data();
    void aSignalKeepsTheUnsavedText();
    void aSignalWithNothingUnsavedKeepsNothing_data();
    void aSignalWithNothingUnsavedKeepsNothing();
    void theNextOpenOffersTheKeptText_data();
    void theNextOpenOffersTheKeptText();
    void aSignalWhileOfferingLeavesTheKeptText();
    void aCloseLeavesNoKeptText_data();
    void aCloseLeavesNoKeptText();
    void theCommandLine_data();
    void theCommandLine();
    void qtsOptionsGoToQtAndANewNameWaitsForTheSave();

private:
    QString setPath() const { return folder_ + "/set.txt"; }
    QString keptPath() const { return folder_ + "/.set.txt.kest4-recover"; }

    bool startEditor();
    // Whether the editor ended by itself with `code`.
    bool editorEnded(int code);
    // xdotool on the test's display; false when it failed or did not end.
    bool xdotool(const QStringList &arguments, QByteArray *output = nullptr);
    // The editor's shown windows whose title matches `pattern`.
    QStringList windows(const QString &pattern);
    // The first such window, once there is one; empty when none comes.
    QString waitForWindow(const QString &pattern);
    bool waitUntilGone(const QString &window);
    QString title(const QString &window);
    bool waitForTitle(const QString &window, const QString &expected);
    // With no window manager nothing gives a window the focus: it is given
    // before each input, also back to the editor after a question closes.
    bool press(const QString &window, const QStringList &keys);
    bool typeLines(const QString &window, const QStringList &lines);
    // Returns once the editor has taken all input sent before: it opens Go
    // to Line only after the keys before, and closes it again.
    bool settle(const QString &window);
    // Types kTyped into the set and signals the editor, leaving the text kept.
    bool leaveKeptText();

    QProcess xServer_;
    QString display_;
    QTemporaryDir temp_{QDir::tempPath() + "/tst_editprocess-XXXXXX"};
    int cases_ = 0;
    QString folder_;
    QString home_;
    std::unique_ptr<QProcess> editor_;
};

void TestEditProcess::initTestCase() {
    const QString xvfb = QStandardPaths::findExecutable("Xvfb");
    if (xvfb.isEmpty() || QStandardPaths::findExecutable("xdotool").isEmpty())
        QSKIP("needs Xvfb and xdotool (scripts/setup.sh installs them)");
    QVERIFY(QFile::exists(QStringLiteral(KEST4_EDIT_PROGRAM)));
    QVERIFY(temp_.isValid());
    QString why;
    display_ = kest4::test::startXServer(xServer_, xvfb, "1280x1024x24", why);
    QVERIFY2(!display_.isEmpty(), qPrintable(why));
}

void TestEditProcess::cleanupTestCase() {
    if (xServer_.state() == QProcess::NotRunning)
        return;
    xServer_.terminate();
    if (!xServer_.waitForFinished(10000)) {
        xServer_.kill();
        xServer_.waitForFinished();
    }
}

void TestEditProcess::init() {
    const QString root = temp_.path() + "/" + QString::number(++cases_);
    folder_ = root + "/sets";
    home_ = root + "/home";
    for (const QString &folder : {folder_, home_, root + "/tmp", root + "/run"})
        QVERIFY(QDir().mkpath(folder));
    QVERIFY(QFile::setPermissions(root + "/run", QFile::ReadOwner | QFile::WriteOwner |
                                                     QFile::ExeOwner | QFile::ReadUser |
                                                     QFile::WriteUser | QFile::ExeUser));
    QFile set(setPath());
    QVERIFY(set.open(QIODevice::WriteOnly));
    QCOMPARE(set.write(kSet), kSet.size());
}

void TestEditProcess::cleanup() {
    if (editor_ && editor_->state() != QProcess::NotRunning) {
        editor_->kill();
        editor_->waitForFinished();
    }
    editor_.reset();
}

bool TestEditProcess::startEditor() {
    cleanup();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // No bus, session manager or folders of the user's; no desktop either,
    // so that Qt's generic theme lays out the questions' buttons.
    for (const char *name :
         {"DBUS_SESSION_BUS_ADDRESS", "SESSION_MANAGER", "XAUTHORITY", "XDG_CONFIG_HOME",
          "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CURRENT_DESKTOP",
          "XDG_SESSION_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID",
          "QT_QPA_PLATFORMTHEME", "QT_STYLE_OVERRIDE", "QT_IM_MODULE", "XMODIFIERS"})
        environment.remove(name);
    const QString root = QFileInfo(home_).path();
    environment.insert("HOME", home_);
    environment.insert("TMPDIR", root + "/tmp");
    environment.insert("XDG_RUNTIME_DIR", root + "/run");
    environment.insert("DISPLAY", display_);
    environment.insert("QT_QPA_PLATFORM", "xcb");
    editor_ = std::make_unique<QProcess>();
    editor_->setProcessEnvironment(environment);
    editor_->setWorkingDirectory(folder_);
    editor_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    editor_->setStandardOutputFile(QProcess::nullDevice());
    // No umask: the editor itself makes the kept text its owner's alone,
    // with nothing taken away for it that it forgot to take away.
    editor_->setChildProcessModifier([] { ::umask(0); });
    // Named as in a terminal, in the set's folder.
    editor_->start(QStringLiteral(KEST4_EDIT_PROGRAM), {QFileInfo(setPath()).fileName()});
    return editor_->waitForStarted();
}

bool TestEditProcess::editorEnded(int code) {
    if (!editor_->waitForFinished(kWaitMs)) {
        qWarning("the editor is still running");
        return false;
    }
    if (editor_->exitStatus() != QProcess::NormalExit || editor_->exitCode() != code) {
        qWarning("the editor ended %s with %d, not with %d",
                 editor_->exitStatus() == QProcess::NormalExit ? "by itself" : "by a signal",
                 editor_->exitCode(), code);
        return false;
    }
    return true;
}

bool TestEditProcess::xdotool(const QStringList &arguments, QByteArray *output) {
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", display_);
    tool.setProcessEnvironment(environment);
    tool.start("xdotool", arguments);
    if (!tool.waitForFinished(10000)) {
        tool.kill();
        tool.waitForFinished();
        qWarning("xdotool %s did not end", qPrintable(arguments.join(' ')));
        return false;
    }
    if (output)
        *output = tool.readAllStandardOutput();
    if (tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0)
        return true;
    // A search that finds nothing fails quietly.
    if (const QByteArray errors = tool.readAllStandardError(); !errors.isEmpty())
        qWarning("xdotool %s: %s", qPrintable(arguments.join(' ')), errors.constData());
    return false;
}

QStringList TestEditProcess::windows(const QString &pattern) {
    QByteArray found;
    // Nothing found is a failure to xdotool.
    xdotool({"search", "--all", "--onlyvisible", "--pid", QString::number(editor_->processId()),
             "--name", pattern},
            &found);
    return QString::fromLatin1(found).split('\n', Qt::SkipEmptyParts);
}

QString TestEditProcess::waitForWindow(const QString &pattern) {
    QDeadlineTimer deadline(kWaitMs);
    do {
        if (const QStringList found = windows(pattern); !found.isEmpty())
            return found.constFirst();
        QTest::qWait(50);
    } while (!deadline.hasExpired() && editor_->state() == QProcess::Running);
    qWarning("no window \"%s\" of the editor", qPrintable(pattern));
    return {};
}

bool TestEditProcess::waitUntilGone(const QString &window) {
    QDeadlineTimer deadline(kWaitMs);
    while (windows(".").contains(window)) {
        if (deadline.hasExpired()) {
            qWarning("the window \"%s\" stays", qPrintable(title(window)));
            return false;
        }
        QTest::qWait(50);
    }
    return true;
}

QString TestEditProcess::title(const QString &window) {
    QByteArray name;
    xdotool({"getwindowname", window}, &name);
    return QString::fromUtf8(name).trimmed();
}

bool TestEditProcess::waitForTitle(const QString &window, const QString &expected) {
    QDeadlineTimer deadline(kWaitMs);
    QString now;
    while ((now = title(window)) != expected) {
        if (deadline.hasExpired()) {
            qWarning("the title is \"%s\", not \"%s\"", qPrintable(now), qPrintable(expected));
            return false;
        }
        QTest::qWait(50);
    }
    return true;
}

bool TestEditProcess::press(const QString &window, const QStringList &keys) {
    return xdotool(QStringList{"windowfocus", "--sync", window, "key", "--delay", "30"} + keys);
}

bool TestEditProcess::typeLines(const QString &window, const QStringList &lines) {
    if (!press(window, {"ctrl+End"}))
        return false;
    // xdotool types a '\n' as no key the editor takes for a line end.
    for (const QString &line : lines)
        if (!press(window, {"Return"}) || !xdotool({"type", "--delay", "10", "--", line}))
            return false;
    return true;
}

bool TestEditProcess::settle(const QString &window) {
    if (!press(window, {"ctrl+g"}))
        return false;
    const QString goToLine = waitForWindow("^Go to Line$");
    return !goToLine.isEmpty() && press(goToLine, {"Escape"}) && waitUntilGone(goToLine);
}

bool TestEditProcess::leaveKeptText() {
    if (!startEditor())
        return false;
    const QString window = waitForWindow(kMainWindow);
    if (window.isEmpty() || !typeLines(window, kTyped) || !settle(window))
        return false;
    ::kill(static_cast<pid_t>(editor_->processId()), SIGTERM);
    if (!editorEnded(128 + SIGTERM))
        return false;
    if (const QByteArray kept = readAll(keptPath()); kept != kKept.toUtf8()) {
        qWarning("kept: \"%s\"", kept.toPercentEncoding(" ;+-.").constData());
        return false;
    }
    return true;
}

void TestEditProcess::aSignalKeepsTheUnsavedText_data() {
    QTest::addColumn<int>("signalNumber");
    QTest::addColumn<bool>("asking");
    // The desktop's shutdown, a closed terminal, Ctrl+C in it.
    QTest::newRow("TERM") << int(SIGTERM) << false;
    QTest::newRow("HUP") << int(SIGHUP) << false;
    QTest::newRow("INT") << int(SIGINT) << false;
    // Quit was chosen and the editor asks about the unsaved text: the
    // question is answered Cancel, the text kept all the same.
    QTest::newRow("TERM while asking whether to save") << int(SIGTERM) << true;
}

void TestEditProcess::aSignalKeepsTheUnsavedText() {
    QFETCH(int, signalNumber);
    QFETCH(bool, asking);
    const FileState set = stateOf(setPath());
    QVERIFY(startEditor());
    const QString window = waitForWindow(kMainWindow);
    QVERIFY(!window.isEmpty());
    QVERIFY(typeLines(window, kTyped));
    if (asking) {
        // The question comes only once the keys before it are taken.
        QVERIFY(press(window, {"ctrl+q"}));
        QVERIFY(!waitForWindow(kQuestion).isEmpty());
    } else {
        QVERIFY(settle(window));
    }
    QCOMPARE(title(window), kModifiedTitle);

    ::kill(static_cast<pid_t>(editor_->processId()), signalNumber);
    QVERIFY(editorEnded(128 + signalNumber));

    struct stat st {};
    QCOMPARE(::lstat(QFile::encodeName(keptPath()).constData(), &st), 0);
    QVERIFY(S_ISREG(st.st_mode));
    QCOMPARE(st.st_mode & 07777, mode_t(0600));
    QCOMPARE(st.st_uid, ::geteuid());
    // The text as it was shown, in UTF-8 whatever the set's encoding.
    QCOMPARE(readAll(keptPath()), kKept.toUtf8());
    QVERIFY(stateOf(setPath()) == set);
    QCOMPARE(entries(folder_), QStringList({".set.txt.kest4-recover", "set.txt"}));
}

void TestEditProcess::aSignalWithNothingUnsavedKeepsNothing_data() {
    QTest::addColumn<int>("signalNumber");
    // Typed before the signal, then these keys.
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QByteArray>("setAfter");
    QTest::newRow("TERM, nothing typed") << int(SIGTERM) << QStringList() << QStringList() << kSet;
    // Undone to the text as opened: nothing is unsaved, whatever was typed.
    QTest::newRow("HUP, the typing undone")
        << int(SIGHUP) << kTyped << QStringList(8, QStringLiteral("ctrl+z")) << kSet;
    QTest::newRow("INT, saved") << int(SIGINT) << kTyped << QStringList{"ctrl+s"} << kSaved;
}

void TestEditProcess::aSignalWithNothingUnsavedKeepsNothing() {
    QFETCH(int, signalNumber);
    QFETCH(QStringList, typed);
    QFETCH(QStringList, keys);
    QFETCH(QByteArray, setAfter);
    QVERIFY(startEditor());
    const QString window = waitForWindow(kMainWindow);
    QVERIFY(!window.isEmpty());
    if (!typed.isEmpty())
        QVERIFY(typeLines(window, typed));
    if (!keys.isEmpty())
        QVERIFY(press(window, keys));
    QVERIFY(settle(window));
    QCOMPARE(title(window), kMainTitle);

    ::kill(static_cast<pid_t>(editor_->processId()), signalNumber);
    QVERIFY(editorEnded(128 + signalNumber));
    QCOMPARE(entries(folder_), QStringList{"set.txt"});
    QCOMPARE(readAll(setPath()), setAfter);
}

void TestEditProcess::theNextOpenOffersTheKeptText_data() {
    QTest::addColumn<QStringList>("answer");
    QTest::addColumn<bool>("recovered");
    QTest::addColumn<QString>("titleAfter");
    // Whether the kept text is still there once the question is answered.
    QTest::addColumn<bool>("keptAfter");
    // Recover is the default button. The text is kept until it is saved.
    QTest::newRow("Return, Recover") << QStringList{"Return"} << true << kModifiedTitle << true;
    QTest::newRow("Alt+R, Recover") << QStringList{"alt+r"} << true << kModifiedTitle << true;
    // The set as it is on disk; the kept text is gone.
    QTest::newRow("Alt+D, Discard It") << QStringList{"alt+d"} << false << kMainTitle << false;
    // Neither: the editor opens a new set, and the kept text waits.
    QTest::newRow("Escape, Cancel")
        << QStringList{"Escape"} << false << QStringLiteral("Untitled - KEST4 Set Editor") << true;
}

void TestEditProcess::theNextOpenOffersTheKeptText() {
    QFETCH(QStringList, answer);
    QFETCH(bool, recovered);
    QFETCH(QString, titleAfter);
    QFETCH(bool, keptAfter);
    QVERIFY(leaveKeptText());
    const FileState set = stateOf(setPath());

    QVERIFY(startEditor());
    const QString question = waitForWindow(kQuestion);
    QVERIFY(!question.isEmpty());
    QVERIFY(press(question, answer));
    const QString window = waitForWindow(kMainWindow);
    QVERIFY(!window.isEmpty());
    QVERIFY(waitForTitle(window, titleAfter));
    QCOMPARE(QFile::exists(keptPath()), keptAfter);
    QVERIFY(stateOf(setPath()) == set);

    if (recovered) {
        // The kept text is in the editor: saved, the set holds it, and
        // nothing is kept any more.
        QVERIFY(press(window, {"ctrl+s"}));
        QVERIFY(waitForTitle(window, kMainTitle));
        QCOMPARE(readAll(setPath()), kSaved);
        QCOMPARE(entries(folder_), QStringList{"set.txt"});
    }
    // Nothing unsaved: Quit ends the editor without a question, and takes
    // away no kept text it did not open.
    QVERIFY(press(window, {"ctrl+q"}));
    QVERIFY(editorEnded(0));
    if (recovered) {
        QCOMPARE(entries(folder_), QStringList{"set.txt"});
        QCOMPARE(readAll(setPath()), kSaved);
    } else {
        QVERIFY(stateOf(setPath()) == set);
        QCOMPARE(QFile::exists(keptPath()), keptAfter);
        if (keptAfter)
            QCOMPARE(readAll(keptPath()), kKept.toUtf8());
    }
}

void TestEditProcess::aSignalWhileOfferingLeavesTheKeptText() {
    QVERIFY(leaveKeptText());
    const FileState set = stateOf(setPath());
    const FileState kept = stateOf(keptPath());
    QVERIFY(startEditor());
    QVERIFY(!waitForWindow(kQuestion).isEmpty());
    // Answered Cancel: the editor ends before its window is shown.
    ::kill(static_cast<pid_t>(editor_->processId()), SIGHUP);
    QVERIFY(editorEnded(128 + SIGHUP));
    QVERIFY(stateOf(setPath()) == set);
    QVERIFY(stateOf(keptPath()) == kept);
    QCOMPARE(entries(folder_), QStringList({".set.txt.kest4-recover", "set.txt"}));
}

void TestEditProcess::aCloseLeavesNoKeptText_data() {
    QTest::addColumn<bool>("recovered");
    QTest::addColumn<QStringList>("keys");
    // The answer to the question whether to save; none where nothing is
    // unsaved and Quit asks nothing.
    QTest::addColumn<QStringList>("answer");
    QTest::addColumn<QByteArray>("setAfter");
    QTest::newRow("typed, Discard") << false << QStringList() << kDiscardUnsaved << kSet;
    // Save is the default button.
    QTest::newRow("typed, Save") << false << QStringList() << QStringList{"Return"} << kSaved;
    // A close that discards the recovered text discards what was kept too.
    QTest::newRow("recovered, Discard") << true << QStringList() << kDiscardUnsaved << kSet;
    QTest::newRow("recovered, Save") << true << QStringList() << QStringList{"Return"} << kSaved;
    // The recovered text is one step of undo: undone, the set is as on
    // disk, and nothing is kept for it either.
    QTest::newRow("recovered, undone") << true << QStringList{"ctrl+z"} << QStringList() << kSet;
}

void TestEditProcess::aCloseLeavesNoKeptText() {
    QFETCH(bool, recovered);
    QFETCH(QStringList, keys);
    QFETCH(QStringList, answer);
    QFETCH(QByteArray, setAfter);
    QString window;
    if (recovered) {
        QVERIFY(leaveKeptText());
        QVERIFY(startEditor());
        const QString question = waitForWindow(kQuestion);
        QVERIFY(!question.isEmpty());
        QVERIFY(press(question, {"alt+r"}));
        window = waitForWindow(kMainWindow);
        QVERIFY(!window.isEmpty());
        QVERIFY(waitForTitle(window, kModifiedTitle));
    } else {
        QVERIFY(startEditor());
        window = waitForWindow(kMainWindow);
        QVERIFY(!window.isEmpty());
        QVERIFY(typeLines(window, kTyped));
    }
    if (!keys.isEmpty()) {
        QVERIFY(press(window, keys));
        QVERIFY(settle(window));
    }
    QVERIFY(waitForTitle(window, answer.isEmpty() ? kMainTitle : kModifiedTitle));
    QVERIFY(press(window, {"ctrl+q"}));
    if (!answer.isEmpty()) {
        const QString question = waitForWindow(kQuestion);
        QVERIFY(!question.isEmpty());
        QVERIFY(press(question, answer));
    }
    QVERIFY(editorEnded(0));
    QCOMPARE(entries(folder_), QStringList{"set.txt"});
    QCOMPARE(readAll(setPath()), setAfter);
}

// kest4-edit's command line as kest4-check's: a usage text, a version,
// wrong usage refused with status 2 before any window.
void TestEditProcess::theCommandLine_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    QTest::newRow("--help") << QStringList{"--help"} << 0 << "Usage: kest4-edit [FILE]"
                            << "";
    QTest::newRow("--version") << QStringList{"-platform", "offscreen", "--version"} << 0
                               << "kest4-edit 4."
                               << "";
    QTest::newRow("an unknown option") << QStringList{"--bogus"} << 2 << ""
                                       << "kest4-edit: unknown option --bogus\nUsage:";
    QTest::newRow("two files") << QStringList{"a.txt", "b.txt"} << 2 << ""
                               << "kest4-edit: one file only\nUsage:";
}

void TestEditProcess::theCommandLine() {
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QString, err);
    QProcess program;
    program.setWorkingDirectory(folder_);
    program.start(QStringLiteral(KEST4_EDIT_PROGRAM), arguments);
    QVERIFY(program.waitForFinished(kWaitMs));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), status);
    const QString said = QString::fromLocal8Bit(program.readAllStandardOutput());
    const QString complained = QString::fromLocal8Bit(program.readAllStandardError());
    QVERIFY2(out.isEmpty() ? said.isEmpty() : said.startsWith(out), qPrintable(said));
    QVERIFY2(err.isEmpty() ? complained.isEmpty() : complained.startsWith(err),
             qPrintable(complained));
    QCOMPARE(entries(folder_), QStringList{"set.txt"});
}

// -platform reaches Qt (there is no display, and no platform in the
// environment); a name that is no file yet is a new set under that name,
// made only when saved.
void TestEditProcess::qtsOptionsGoToQtAndANewNameWaitsForTheSave() {
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(name);
    environment.insert("HOME", home_);
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(folder_);
    program.start(QStringLiteral(KEST4_EDIT_PROGRAM),
                  {"-platform", "offscreen", "--", "-lesson 6.txt"});
    QVERIFY(program.waitForStarted());
    // Up and waiting for the teacher, not ended for want of a display.
    QVERIFY(!program.waitForFinished(1500));
    QCOMPARE(entries(folder_), QStringList{"set.txt"});
    program.terminate();
    QVERIFY(program.waitForFinished(kWaitMs));
    QCOMPARE(program.exitCode(), 128 + SIGTERM);
    QCOMPARE(entries(folder_), QStringList{"set.txt"});
}

QTEST_GUILESS_MAIN(TestEditProcess)
#include "tst_editprocess.moc"
