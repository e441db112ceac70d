#include "Checker.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <fstream>
#include <sstream>

using namespace kest4;

namespace {

struct Run {
    int code = -1;
    QString out;
    QString err;
};

Run check(const QStringList &arguments) {
    std::vector<std::string> args;
    for (const QString &a : arguments)
        args.push_back(a.toStdString());
    std::ostringstream out, err;
    Run run;
    run.code = runChecker(args, out, err);
    run.out = QString::fromStdString(out.str());
    run.err = QString::fromStdString(err.str());
    return run;
}

const QString kGood = QStringLiteral(KEST4_FIXTURES "/good.txt");

class Files {
public:
    QString write(const QString &name, const QByteArray &bytes) {
        const QString path = dir_.filePath(name);
        std::ofstream out(path.toStdString(), std::ios::binary);
        out.write(bytes.constData(), bytes.size());
        return path;
    }
    QString path(const QString &name) const { return dir_.filePath(name); }

private:
    QTemporaryDir dir_;
};

QStringList warnings(const QString &out) {
    return out.split('\n').filter(": warning: ");
}

// One problem line of --problems: the ID in each slot and the target slot.
struct ProblemLine {
    QList<int> ids;
    int target = -1;
};

bool parseProblem(const QString &line, ProblemLine &p) {
    static const QRegularExpression shape("^A=(\\d+) B=(\\d+) C=(\\d+) D=(\\d+) target=([ABCD])$");
    const auto m = shape.match(line);
    if (!m.hasMatch())
        return false;
    p.ids.clear();
    for (int slot = 1; slot <= 4; ++slot)
        p.ids << m.captured(slot).toInt();
    p.target = m.captured(5).at(0).toLatin1() - 'A';
    return true;
}

} // namespace

class TestChecker : public QObject {
    Q_OBJECT

private slots:
    void goodFileIsAcceptedWithoutWarnings();
    void everyFindingWithItsLine_data();
    void everyFindingWithItsLine();
    void byteOrderMarkAndEncoding();
    void refusedFile();
    void modeThatCannotBePlayed();
    void missingOrNotAFile();
    void listing();
    void escaping_data();
    void escaping();
    void problemsAreReproducible();
    void problemsInClickWrong();
    void problemsWhenNoneCanBeFormed();
    void usageErrors_data();
    void usageErrors();
    void realProgramExitCodes();
};

void TestChecker::goodFileIsAcceptedWithoutWarnings() {
    const Run run = check({kGood});
    QCOMPARE(run.code, 0);
    QVERIFY2(run.err.isEmpty(), qPrintable(run.err));
    const QStringList lines = run.out.split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.value(0), kGood + ": 8 phrase lines: 4 right, 4 wrong, 0 of no kind; "
                                     "3 blank and comment lines dropped; text ASCII");
    QCOMPARE(lines.value(1), QString("verdict: accepted"));
    QCOMPARE(lines.value(2), QString("ClickRight: can form problems"));
    QCOMPARE(lines.value(3), QString("ClickWrong: can form problems"));
    QCOMPARE(warnings(run.out), QStringList());
}

void TestChecker::everyFindingWithItsLine_data() {
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("fragment");
    QTest::newRow("capital R") << 4 << "line of no kind: it begins with a capital 'R'";
    QTest::newRow("blank before") << 5 << "line of no kind: a blank stands before the kind letter";
    QTest::newRow("tab before") << 6 << "line of no kind: a tab stands before the kind letter";
    QTest::newRow("other letter") << 7 << "line of no kind: it begins with 'x', which is neither";
    QTest::newRow("empty phrase before bar") << 8 << "the phrase text is empty (ID 5)";
    QTest::newRow("wrong without explanation") << 9 << "a wrong phrase without explanation";
    QTest::newRow("same text both kinds") << 10 << "marked 'w' here and 'r' on line 3 (ID 0)";
    QTest::newRow("kind letter only") << 11 << "the phrase text is empty (ID 8)";
    QTest::newRow("long line")
        << 12 << "longer than 4096 bytes; only its first 4096 are read (904 bytes ignored)";
    QTest::newRow("NUL") << 16 << "a NUL byte ends the text here";
}

void TestChecker::everyFindingWithItsLine() {
    QFETCH(int, line);
    QFETCH(QString, fragment);
    Files files;
    const QByteArray text = QByteArray("; comment\n"
                                       "\n"
                                       "rGood one|fine\n"
                                       "Rcapital\n"
                                       " rblank before\n"
                                       "\trtab before\n"
                                       "xother\n"
                                       "w|only an explanation\n"
                                       "wno explanation\n"
                                       "wGood one|the same text\n"
                                       "r\n") +
                            "r" + QByteArray(4999, 'y') + "\n" +
                            "wa|b\n"
                            "wc|d\n"
                            "re\n" +
                            QByteArray("rf\0 never read\n", 15);
    const QString path = files.write("findings.txt", text);
    const Run run = check({path});
    const QStringList found =
        warnings(run.out).filter(QString("%1:%2: warning: ").arg(path).arg(line));
    QVERIFY2(found.join('\n').contains(fragment), qPrintable(run.out));
    // Every finding is listed, each on its own line.
    QCOMPARE(warnings(run.out).size(), 10);
}

void TestChecker::byteOrderMarkAndEncoding() {
    Files files;
    const QString bom = files.write(
        "bom.txt",
        "\xEF\xBB\xBFrfirst\nwsecond|x\nwthird|x\nwfourth|x\nrfifth\nrsixth\nrseventh\n");
    const Run bomRun = check({bom});
    QVERIFY2(bomRun.out.contains(
                 bom + ":1: warning: line of no kind: the file begins with a byte-order mark"),
             qPrintable(bomRun.out));
    QVERIFY(bomRun.out.contains("text UTF-8"));

    const QString latin =
        files.write("latin.txt", "rcafe\nwcafe|x\nrna\xEFve\nwa|x\nwb|x\nrc\nrd\n");
    const Run latinRun = check({latin});
    QVERIFY(latinRun.out.contains("text Windows-1252"));
    QVERIFY2(latinRun.out.contains(latin +
                                   ":3: warning: the file is neither valid UTF-8 nor plain ASCII"),
             qPrintable(latinRun.out));
}

void TestChecker::refusedFile() {
    Files files;
    const QString path = files.write("right-only.txt", "ra\nrb\nrc\nrd\n");
    const Run run = check({path});
    QCOMPARE(run.code, 1);
    QVERIFY(run.out.contains("verdict: refused: The data in your phrases file is VERY bad..."));
    QVERIFY(run.out.contains("ClickRight: cannot form problems"));
}

void TestChecker::modeThatCannotBePlayed() {
    Files files;
    const QString path = files.write("two-right.txt", "ra\nwb|x\nwc|x\nwd|x\nre\n");
    const Run run = check({path});
    QCOMPARE(run.code, 1);
    QVERIFY(run.out.contains("verdict: accepted"));
    QVERIFY(run.out.contains("ClickRight: can form problems"));
    QVERIFY2(run.out.contains(
                 "ClickWrong: cannot form problems; ClickWrong cannot be played: it needs at least "
                 "one line beginning 'w' and three beginning 'r', and the phrases loaded have 3 "
                 "lines beginning 'w' and 2 lines beginning 'r'."),
             qPrintable(run.out));
}

void TestChecker::missingOrNotAFile() {
    Files files;
    const QString none = files.path("none.txt");
    for (const QStringList &args :
         {QStringList{none}, QStringList{"--list", none}, QStringList{"--problems", "1", none}}) {
        const Run run = check(args);
        QCOMPARE(run.code, 2);
        QVERIFY(run.out.isEmpty());
        QVERIFY(run.err.contains("none.txt: no such file"));
    }
    const Run folder = check({files.path("")});
    QCOMPARE(folder.code, 2);
    QVERIFY(folder.err.contains("not a regular file"));
}

void TestChecker::listing() {
    Files files;
    const QString path = files.write(
        "list.txt", "; c\nrplain\nwtab\there|why|more\n x no kind|bar\nw\nr\\back\x01\x7f|\n");
    const Run run = check({"--list", path});
    QCOMPARE(run.code, 0);
    QCOMPARE(run.out, QString("0\tr\tplain\t\n"
                              "1\tw\ttab\\there\twhy|more\n"
                              "2\t-\t x no kind|bar\t\n"
                              "3\tw\t\t\n"
                              "4\tr\t\\\\back\\x01\\x7f\t\n"));
    // A refused file is still listed.
    const Run refused = check({"--list", files.write("r.txt", "ronly\n")});
    QCOMPARE(refused.code, 0);
    QCOMPARE(refused.out, QString("0\tr\tonly\t\n"));
}

void TestChecker::escaping_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("escaped");
    QTest::newRow("plain") << QByteArray("a b") << QByteArray("a b");
    QTest::newRow("backslash") << QByteArray("a\\b") << QByteArray("a\\\\b");
    QTest::newRow("tab") << QByteArray("a\tb") << QByteArray("a\\tb");
    QTest::newRow("controls") << QByteArray("\x01\x1b\x1f\x7f")
                              << QByteArray("\\x01\\x1b\\x1f\\x7f");
    QTest::newRow("high bytes as they are")
        << QByteArray("\xC3\xA9\x93") << QByteArray("\xC3\xA9\x93");
}

void TestChecker::escaping() {
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, escaped);
    QCOMPARE(QByteArray::fromStdString(escapeForList(bytes.toStdString())), escaped);
}

void TestChecker::problemsAreReproducible() {
    const Run first = check({"--problems", "50", "--seed", "42", kGood});
    const Run again = check({"--seed", "42", "--problems", "50", kGood});
    const Run other = check({"--problems", "50", "--seed", "43", kGood});
    QCOMPARE(first.code, 0);
    QCOMPARE(first.out, again.out);
    QVERIFY(first.out != other.out);
    const QStringList lines = first.out.split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 50);
    for (const QString &line : lines) {
        ProblemLine p;
        QVERIFY2(parseProblem(line, p), qPrintable(line));
        // In good.txt the right phrases have even IDs, the wrong ones odd.
        for (int slot = 0; slot < 4; ++slot)
            QCOMPARE(p.ids[slot] % 2 == 0, slot == p.target);
    }
    QCOMPARE(check({"--problems", "0", kGood}).out, QString());
}

void TestChecker::problemsInClickWrong() {
    const Run run = check({"--problems", "20", "--seed", "1", "--mode", "wrong", kGood});
    QCOMPARE(run.code, 0);
    for (const QString &line : run.out.split('\n', Qt::SkipEmptyParts)) {
        ProblemLine p;
        QVERIFY(parseProblem(line, p));
        for (int slot = 0; slot < 4; ++slot)
            QCOMPARE(p.ids[slot] % 2 == 1, slot == p.target);
    }
}

void TestChecker::problemsWhenNoneCanBeFormed() {
    Files files;
    // Refused (the first w line is the 27th), yet both modes can be formed.
    QByteArray text;
    for (int i = 0; i < 26; ++i)
        text += "rright\n";
    text += "wwrong|a\nwwrong|b\nwwrong|c\n";
    const QString path = files.write("late.txt", text);
    QCOMPARE(check({path}).code, 1);
    QCOMPARE(check({"--problems", "3", "--seed", "5", path}).code, 0);
    QCOMPARE(check({"--problems", "3", "--mode", "wrong", path}).code, 0);

    const Run none = check({"--problems", "3", files.write("few.txt", "ra\nwb\n")});
    QCOMPARE(none.code, 1);
    QVERIFY(none.out.isEmpty());
    QVERIFY(none.err.contains("ClickRight cannot be played"));
}

void TestChecker::usageErrors_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("nothing") << QStringList{};
    QTest::newRow("two files") << QStringList{kGood, kGood};
    QTest::newRow("problems without number") << QStringList{kGood, "--problems"};
    QTest::newRow("problems not a number") << QStringList{"--problems", "x", kGood};
    QTest::newRow("negative problems") << QStringList{"--problems", "-1", kGood};
    QTest::newRow("bad seed") << QStringList{"--problems", "1", "--seed", "s", kGood};
    QTest::newRow("bad mode") << QStringList{"--problems", "1", "--mode", "up", kGood};
    QTest::newRow("unknown option") << QStringList{"--frobnicate", kGood};
}

void TestChecker::usageErrors() {
    QFETCH(QStringList, arguments);
    const Run run = check(arguments);
    QCOMPARE(run.code, 2);
    QVERIFY(run.err.contains("Usage: kest4-check"));
    QVERIFY(run.out.isEmpty());
}

void TestChecker::realProgramExitCodes() {
    QProcess good;
    good.start(KEST4_CHECK_BINARY, {kGood});
    QVERIFY(good.waitForFinished(10000));
    QCOMPARE(good.exitCode(), 0);
    QVERIFY(good.readAllStandardOutput().contains("verdict: accepted"));

    QProcess missing;
    missing.start(KEST4_CHECK_BINARY, {"/nonexistent/question.txt"});
    QVERIFY(missing.waitForFinished(10000));
    QCOMPARE(missing.exitCode(), 2);
}

QTEST_APPLESS_MAIN(TestChecker)
#include "tst_checker.moc"
