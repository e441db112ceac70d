#include "FakeDesktop.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kBadData = QStringLiteral(
    "The data in your phrases file is VERY bad... You should have many lines beginning 'r' and "
    "many beginning 'w', but you seem to be lacking even one of one, the other, or both. (One of "
    "each must appear before the 26th line of the file.)");
const QStringList kNotFound = {
    QStringLiteral(
        "The data file with the phrases to be presented to the user could not be found."),
    QStringLiteral("See help file for details of creating one. One is supplied with the shareware "
                   "version.")};

enum class Result { Problem, BadData, NotFound, Error, Any };

QByteArray setText() {
    QFile f(fixture("set.txt"));
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

bool write(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Makes one bad input in the folder `dir` and returns the name to choose;
// empty when it could not be made.
struct Input {
    QString (*make)(const QString &dir);
};

QString inFolder(const QString &dir, const char *name) {
    return dir + QLatin1Char('/') + QLatin1String(name);
}

QString written(const QString &path, const QByteArray &bytes) {
    return write(path, bytes) ? path : QString();
}

} // namespace

Q_DECLARE_METATYPE(Result)
Q_DECLARE_METATYPE(Input)

class TestBadInput : public QObject {
    Q_OBJECT

private slots:
    void badInput_data();
    void badInput();
};

void TestBadInput::badInput_data() {
    QTest::addColumn<Input>("input");
    QTest::addColumn<Result>("result");
    QTest::addColumn<int>("lastIndex");      // after the round; 7 is the list loaded before; -2 any
    QTest::addColumn<bool>("unreadable");    // the file system refuses to read it
    QTest::addColumn<bool>("vanishes");      // it is removed while the dialog is open
    QTest::addColumn<QString>("says");       // what the message says besides the file's name
    QTest::addColumn<int>("firstLineBytes"); // of the list, when it matters; else -1

    const auto row = [](const char *name, Input input, Result result, int lastIndex,
                        QString says = {}, int firstLineBytes = -1, bool unreadable = false,
                        bool vanishes = false) {
        QTest::newRow(name) << input << result << lastIndex << unreadable << vanishes << says
                            << firstLineBytes;
    };

    row("missing file", {[](const QString &dir) { return inFolder(dir, "missing.txt"); }},
        Result::NotFound, 7);
    row("folder", {[](const QString &dir) { return dir; }}, Result::NotFound, 7);
    row("FIFO", {[](const QString &dir) {
            const QString path = inFolder(dir, "fifo");
            return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0 ? path : QString();
        }},
        Result::NotFound, 7);
    row("/dev/zero", {[](const QString &) { return QStringLiteral("/dev/zero"); }},
        Result::NotFound, 7);
    row("/dev/urandom", {[](const QString &) { return QStringLiteral("/dev/urandom"); }},
        Result::NotFound, 7);
    row("symlink to a folder", {[](const QString &dir) {
            const QString path = inFolder(dir, "dirlink");
            return QFile::link(dir, path) ? path : QString();
        }},
        Result::NotFound, 7);
    row("symlink loop", {[](const QString &dir) {
            const QString path = inFolder(dir, "loop");
            return QFile::link(path, path) ? path : QString();
        }},
        Result::NotFound, 7);
    row("over the size limit", {[](const QString &dir) {
            const QString path = written(inFolder(dir, "huge.txt"), setText());
            return !path.isEmpty() &&
                           ::truncate(QFile::encodeName(path).constData(), (1LL << 30) + 1) == 0
                       ? path
                       : QString();
        }},
        Result::Error, 7, "1 GiB");
    row("binary garbage", {[](const QString &dir) {
            QByteArray bytes(1 << 16, '\0');
            QRandomGenerator random(4);
            for (char &c : bytes)
                c = static_cast<char>(random.bounded(256));
            return written(inFolder(dir, "garbage.txt"), bytes);
        }},
        Result::Any, -2);
    row("NUL as first byte", {[](const QString &dir) {
            return written(inFolder(dir, "nul.txt"), QByteArray(1, '\0') + setText());
        }},
        Result::BadData, -1);
    row("5000-byte line", {[](const QString &dir) {
            return written(inFolder(dir, "longline.txt"),
                           "r" + QByteArray(4999, 'x') + "\n" +
                               setText().mid(setText().indexOf("rright two")));
        }},
        Result::Problem, 7, {}, 4096);
    row("a million lines", {[](const QString &dir) {
            QByteArray bytes;
            bytes.reserve(14'000'000);
            for (int i = 0; i < 1'000'000; ++i)
                bytes += i % 2 ? "rright " + QByteArray::number(i) + "\n"
                               : "wwrong " + QByteArray::number(i) + "|why\r\n";
            return written(inFolder(dir, "million.txt"), bytes);
        }},
        Result::Problem, 999'999);
    row("lone CR", {[](const QString &dir) {
            return written(inFolder(dir, "cr.txt"), setText().replace('\n', '\r'));
        }},
        Result::Problem, 7);
    row("byte-order mark", {[](const QString &dir) {
            return written(inFolder(dir, "bom.txt"), "\xEF\xBB\xBF" + setText());
        }},
        Result::Problem, 8);
    row("cannot be read",
        {[](const QString &dir) { return written(inFolder(dir, "locked file.txt"), setText()); }},
        Result::Error, 7, "Permission denied", -1, true);
    row("blanks and non-ASCII in the path", {[](const QString &dir) {
            const QString folder = QString::fromUtf8("\u00DCbungen mit L\u00FCcken");
            if (!QDir(dir).mkdir(folder))
                return QString();
            return written(dir + "/" + folder + QString::fromUtf8("/Fragen \u00E9t\u00E9 1.txt"),
                           setText());
        }},
        Result::Problem, 7);
    row("gone between dialog and load",
        {[](const QString &dir) { return written(inFolder(dir, "gone.txt"), setText()); }},
        Result::NotFound, 7, {}, -1, false, true);
}

void TestBadInput::badInput() {
    QFETCH(Input, input);
    QFETCH(Result, result);
    QFETCH(int, lastIndex);
    QFETCH(bool, unreadable);
    QFETCH(bool, vanishes);
    QFETCH(QString, says);
    QFETCH(int, firstLineBytes);

    QTemporaryDir dir;
    const QString path = input.make(dir.path());
    QVERIFY(!path.isEmpty());

    // A good round first, then Start round on the bad input.
    Session s({}, {fixture("set.txt"), path});
    if (unreadable)
        s.desktop->unreadable << path;
    QVERIFY(s.show());
    QCOMPARE(s.window->session().LastIndex(), 7);
    s.clickButton(s.rightSlot());
    QStringList before;
    for (QLabel *l : s.phrases())
        before << l->text();
    if (vanishes)
        s.desktop->onDialog = [path] { QFile::remove(path); };

    s.window->Startround1->trigger();

    const QStringList messages = s.desktop->messageTexts();
    switch (result) {
    case Result::Problem:
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
        QVERIFY(s.rightSlot() >= 0 || s.window->session().SlotKind(0) != '\0');
        break;
    case Result::BadData:
        QCOMPARE(messages, QStringList{kBadData});
        break;
    case Result::NotFound:
        QCOMPARE(messages, kNotFound);
        break;
    case Result::Error:
        QCOMPARE(messages.size(), 1);
        QVERIFY(s.desktop->messages.first().error);
        QVERIFY2(messages.first().contains(path), qPrintable(messages.first()));
        break;
    case Result::Any:
        QVERIFY(messages.size() <= 1);
        break;
    }
    if (!says.isEmpty())
        QVERIFY2(messages.value(0).contains(says), qPrintable(messages.value(0)));
    // The outcome messages stand at the message placement; the error box
    // where the toolkit puts it.
    for (const FakeDesktop::Message &m : s.desktop->messages)
        QCOMPARE(m.at, m.error ? std::nullopt : std::optional<QPoint>(s.messagePlace()));
    if (lastIndex != -2)
        QCOMPARE(s.window->session().LastIndex(), lastIndex);
    if (firstLineBytes >= 0)
        QCOMPARE(s.window->session().list().line(0).size(), std::size_t(firstLineBytes));
    // Every outcome but a new problem leaves the old problem on screen, and
    // the round is reset whatever happened.
    if (result != Result::Problem && result != Result::Any) {
        QStringList after;
        for (QLabel *l : s.phrases())
            after << l->text();
        QCOMPARE(after, before);
    }
    QCOMPARE(s.window->laPDone->text(), QString("0"));
    QCOMPARE(s.window->lRightWrong->text(), QString("Hi!"));
    // The window still plays.
    if (s.window->session().SlotKind(0) != '\0' && s.rightSlot() >= 0) {
        s.clickButton(s.rightSlot());
        QCOMPARE(s.window->laPDone->text(), QString("1"));
    }
}

QTEST_MAIN(TestBadInput)
#include "tst_badinput.moc"
