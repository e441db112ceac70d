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

} // namespace

Q_DECLARE_METATYPE(Result)

class TestBadInput : public QObject {
    Q_OBJECT

private slots:
    void badInput_data();
    void badInput();
};

void TestBadInput::badInput_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<Result>("result");
    QTest::addColumn<int>("lastIndex"); // after the round; 7 is the list loaded before

    QTest::newRow("missing file") << "missing" << Result::NotFound << 7;
    QTest::newRow("folder") << "folder" << Result::NotFound << 7;
    QTest::newRow("FIFO") << "fifo" << Result::NotFound << 7;
    QTest::newRow("/dev/zero") << "/dev/zero" << Result::NotFound << 7;
    QTest::newRow("/dev/urandom") << "/dev/urandom" << Result::NotFound << 7;
    QTest::newRow("symlink to a folder") << "dirlink" << Result::NotFound << 7;
    QTest::newRow("symlink loop") << "loop" << Result::NotFound << 7;
    QTest::newRow("over the size limit") << "huge" << Result::Error << 7;
    QTest::newRow("binary garbage") << "garbage" << Result::Any << -2;
    QTest::newRow("NUL as first byte") << "nul" << Result::BadData << -1;
    QTest::newRow("5000-byte line") << "longline" << Result::Problem << 7;
    QTest::newRow("a million lines") << "million" << Result::Problem << 999'999;
    QTest::newRow("lone CR") << "cr" << Result::Problem << 7;
    QTest::newRow("byte-order mark") << "bom" << Result::Problem << 8;
    QTest::newRow("cannot be read") << "unreadable" << Result::Error << 7;
    QTest::newRow("blanks and non-ASCII in the path") << "unicode" << Result::Problem << 7;
    QTest::newRow("gone between dialog and load") << "gone" << Result::NotFound << 7;
}

void TestBadInput::badInput() {
    QFETCH(QString, input);
    QFETCH(Result, result);
    QFETCH(int, lastIndex);

    QTemporaryDir dir;
    QString path = input.startsWith('/') ? input : dir.filePath(input + ".txt");
    std::function<void()> onDialog;
    bool unreadable = false;
    if (input == "missing") {
    } else if (input == "folder") {
        path = dir.path();
    } else if (input == "fifo") {
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    } else if (input == "dirlink") {
        QVERIFY(QFile::link(dir.path(), path));
    } else if (input == "loop") {
        QVERIFY(QFile::link(path, path));
    } else if (input == "huge") {
        QVERIFY(write(path, setText()));
        QVERIFY(::truncate(QFile::encodeName(path).constData(), (1LL << 30) + 1) == 0);
    } else if (input == "garbage") {
        QByteArray bytes(1 << 16, '\0');
        QRandomGenerator random(4);
        for (char &c : bytes)
            c = static_cast<char>(random.bounded(256));
        QVERIFY(write(path, bytes));
    } else if (input == "nul") {
        QVERIFY(write(path, QByteArray(1, '\0') + setText()));
    } else if (input == "longline") {
        QVERIFY(write(path, "r" + QByteArray(4999, 'x') + "\n" +
                                setText().mid(setText().indexOf("rright two"))));
    } else if (input == "million") {
        QByteArray bytes;
        bytes.reserve(14'000'000);
        for (int i = 0; i < 1'000'000; ++i)
            bytes += i % 2 ? "rright " + QByteArray::number(i) + "\n"
                           : "wwrong " + QByteArray::number(i) + "|why\r\n";
        QVERIFY(write(path, bytes));
    } else if (input == "cr") {
        QVERIFY(write(path, setText().replace('\n', '\r')));
    } else if (input == "bom") {
        QVERIFY(write(path, "\xEF\xBB\xBF" + setText()));
    } else if (input == "unreadable") {
        QVERIFY(write(path, setText()));
        unreadable = true;
    } else if (input == "unicode") {
        QVERIFY(QDir(dir.path()).mkdir(QString::fromUtf8("\u00DCbungen mit L\u00FCcken")));
        path = dir.filePath(
            QString::fromUtf8("\u00DCbungen mit L\u00FCcken/Fragen \u00E9t\u00E9 1.txt"));
        QVERIFY(write(path, setText()));
    } else if (input == "gone") {
        QVERIFY(write(path, setText()));
        onDialog = [path] { QFile::remove(path); };
    }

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
    s.desktop->onDialog = onDialog;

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
    if (lastIndex != -2)
        QCOMPARE(s.window->session().LastIndex(), lastIndex);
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
    if (input == "longline")
        QCOMPARE(s.window->session().list().line(0).size(), std::size_t{4096});
    if (input == "huge")
        QVERIFY(messages.first().contains("1 GiB"));
    // The window still plays.
    if (s.window->session().SlotKind(0) != '\0' && s.rightSlot() >= 0) {
        s.clickButton(s.rightSlot());
        QCOMPARE(s.window->laPDone->text(), QString("1"));
    }
}

QTEST_MAIN(TestBadInput)
#include "tst_badinput.moc"
