#include "Checker.h"
#include "PhraseLine.h"
#include "PhraseList.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <fstream>
#include <random>
#include <sstream>

// Under AddressSanitizer a limit on the address space does not work: its
// shadow memory alone is larger.
#if defined(__SANITIZE_ADDRESS__)
#define KEST4_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KEST4_ADDRESS_SANITIZER 1
#endif
#endif

using namespace kest4;

Q_DECLARE_METATYPE(kest4::TextEncoding)

// What the window does with a phrase: draws it whole in the layout's type,
// draws it smaller, or cuts it.
enum class Drawn { Whole, Smaller, Cut };
Q_DECLARE_METATYPE(Drawn)

namespace {

struct Run {
    int code = -1;
    QString out;
    QString err;
};

Run check(const QStringList &arguments, const CheckerOptions &options = {}) {
    std::vector<std::string> args;
    for (const QString &a : arguments)
        args.push_back(a.toStdString());
    std::ostringstream out, err;
    Run run;
    run.code = runChecker(args, out, err, options);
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

// Runs the report on `text` in every shape of file it reads in its own way:
// few phrases, whose places it keeps, or many (a second reading finds them);
// in one part or several; with keys of a full hash or of two bits, which make
// thousands of different texts share keys. `look` is handed each run, its
// file's path, and which shape it was, for messages.
template <class Look> void reportInEveryShape(const QByteArray &text, Look &&look) {
    QByteArray fewPhrases = text;
    for (int i = 0; i < 200; ++i)
        fewPhrases += "; " + QByteArray(200, 'c') + "\n";
    QByteArray manyPhrases = text;
    for (int i = 0; i < 3000; ++i)
        manyPhrases += (i % 2 ? "r" : "w") + QByteArray::number(1000 + i) + "x|y\n";
    Files files;
    for (const auto &[name, body] :
         {std::pair{"few phrases", fewPhrases}, std::pair{"many phrases", manyPhrases}}) {
        const QString path = files.write(QString(name) + ".txt", body);
        for (const std::uint64_t partBytes :
             {std::uint64_t{0}, std::uint64_t{7}, std::uint64_t{100}}) {
            for (const unsigned keyBits : {33u, 2u}) {
                CheckerOptions options;
                options.partsFrom = partBytes > 0 ? 1 : ~std::uint64_t{0};
                options.partBytes = partBytes;
                options.keyBits = keyBits;
                const Run run = check({path}, options);
                look(run, path,
                     QString("%1, parts of %2 bytes, %3-bit keys:\n%4")
                         .arg(name)
                         .arg(partBytes)
                         .arg(keyBits)
                         .arg(run.out));
            }
        }
    }
}

} // namespace

class TestChecker : public QObject {
    Q_OBJECT

private slots:
    void init();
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
    void writeFailuresAreErrors_data();
    void writeFailuresAreErrors();
    void aVanishedReaderStopsIt();
    void manyFindingsInBoundedMemory();
    void notEnoughMemory_data();
    void notEnoughMemory();
    void findingsPastTheFirstHundredAreCounted();
    void cutOffSequenceNamesItsLine();
    void textsMarkedBothWaysWhateverTheFileSize();
    void readingInPartsGivesTheSameReport_data();
    void readingInPartsGivesTheSameReport();
    void lookAlikeTexts_data();
    void lookAlikeTexts();
    void repeatedPhrases_data();
    void repeatedPhrases();
    void manyRepeatsAreCounted();
    void phrasesThatShowNothing_data();
    void phrasesThatShowNothing();
    void invisibleCharacters();
    void listOfAWindows1252File();
    void phraseWidths_data();
    void phraseWidths();
    void helpSaysWhatTheCheckerDoes();
};

// The functions that run the report on every shape of file take most of a
// run under the sanitizers: CTest runs each as an entry of its own, and the
// entry for the rest names them here.
// The longest of them runs in shards: KEST4_TEST_SHARD "k/n" runs the rows
// whose tag falls to shard k of n.
void TestChecker::init() {
    const QStringList elsewhere =
        qEnvironmentVariable("KEST4_TEST_ELSEWHERE").split(',', Qt::SkipEmptyParts);
    if (elsewhere.contains(QString::fromLatin1(QTest::currentTestFunction())))
        QSKIP("run by a CTest entry of its own");
    const QStringList shard = qEnvironmentVariable("KEST4_TEST_SHARD").split('/');
    if (shard.size() == 2 && shard[1].toUInt() > 0) {
        unsigned sum = 0; // the same for a tag in every run, unlike qHash
        for (const char *c = QTest::currentDataTag(); c && *c; ++c)
            sum += static_cast<unsigned char>(*c);
        if (sum % shard[1].toUInt() + 1 != shard[0].toUInt())
            QSKIP("run by another shard");
    }
}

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
    QTest::newRow("long line cannot be shown whole")
        << 12
        << "the phrase is too long for its slot even in the smallest type; the window cuts it";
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
    QCOMPARE(warnings(run.out).size(), 11);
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
    QTest::addColumn<TextEncoding>("encoding");
    QTest::addColumn<QByteArray>("escaped");
    const TextEncoding utf8 = TextEncoding::Utf8;
    QTest::newRow("plain") << QByteArray("a b") << utf8 << QByteArray("a b");
    QTest::newRow("backslash") << QByteArray("a\\b") << utf8 << QByteArray("a\\\\b");
    QTest::newRow("tab") << QByteArray("a\tb") << utf8 << QByteArray("a\\tb");
    QTest::newRow("controls") << QByteArray("\x01\x1b\x1f\x7f") << utf8
                              << QByteArray("\\x01\\x1b\\x1f\\x7f");
    QTest::newRow("UTF-8 letters as they are")
        << QByteArray("caf\xC3\xA9 \xE2\x82\xAC") << utf8 << QByteArray("caf\xC3\xA9 \xE2\x82\xAC");
    QTest::newRow("a byte outside UTF-8")
        << QByteArray("\xC3\xA9\x93") << utf8 << QByteArray("\xC3\xA9\\x93");
    QTest::newRow("C1 control CSI") << QByteArray("a\xC2\x9B"
                                                  "2J")
                                    << utf8 << QByteArray("a\\u{9B}2J");
    QTest::newRow("NEL") << QByteArray("\xC2\x85") << utf8 << QByteArray("\\u{85}");
    QTest::newRow("line and paragraph separators") << QByteArray("a\xE2\x80\xA8"
                                                                 "b\xE2\x80\xA9")
                                                   << utf8 << QByteArray("a\\u{2028}b\\u{2029}");
    QTest::newRow("right-to-left override")
        << QByteArray("\xE2\x80\xAEtxet") << utf8 << QByteArray("\\u{202E}txet");
    QTest::newRow("isolates and marks") << QByteArray("\xE2\x81\xA6\xE2\x80\x8F\xD8\x9C") << utf8
                                        << QByteArray("\\u{2066}\\u{200F}\\u{61C}");
    QTest::newRow("zero-width") << QByteArray("a\xE2\x80\x8B"
                                              "b\xEF\xBB\xBF")
                                << utf8 << QByteArray("a\\u{200B}b\\u{FEFF}");
    QTest::newRow("no-break space stays") << QByteArray("a\xC2\xA0"
                                                        "b")
                                          << utf8
                                          << QByteArray("a\xC2\xA0"
                                                        "b");
    QTest::newRow("Windows-1252 bytes")
        << QByteArray("caf\xE9 \x93q\x94 \x9B") << TextEncoding::Windows1252
        << QByteArray("caf\\xe9 \\x93q\\x94 \\x9b");
}

void TestChecker::escaping() {
    QFETCH(QByteArray, bytes);
    QFETCH(TextEncoding, encoding);
    QFETCH(QByteArray, escaped);
    const std::string out = escapeForList(bytes.toStdString(), encoding);
    QCOMPARE(QByteArray::fromStdString(out), escaped);
    // Always valid UTF-8, and nothing a terminal acts on.
    QVERIFY(detectEncoding(out) != TextEncoding::Windows1252);
    QVERIFY(!QByteArray::fromStdString(out).contains('\x1b'));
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

namespace {

// Runs the real kest4-check through the shell, so that its output can be sent
// where a user sends it.
struct ShellRun {
    int code = -1;
    QByteArray out;
    QByteArray err;
    qint64 milliseconds = 0;
};

ShellRun shell(const QString &command) {
    QProcess sh;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("CHECK", KEST4_CHECK_BINARY);
    sh.setProcessEnvironment(env);
    QElapsedTimer clock;
    clock.start();
    sh.start("/bin/sh", {"-c", command});
    ShellRun run;
    if (!sh.waitForFinished(60000)) {
        sh.kill();
        sh.waitForFinished();
        return run;
    }
    run.milliseconds = clock.elapsed();
    run.code = sh.exitCode();
    run.out = sh.readAllStandardOutput();
    run.err = sh.readAllStandardError();
    return run;
}

} // namespace

void TestChecker::writeFailuresAreErrors_data() {
    QTest::addColumn<QString>("arguments");
    QTest::addColumn<QString>("redirect");
    QTest::addColumn<QString>("reason");
    const QString good = QString("'%1'").arg(kGood);
    for (const auto &[name, arguments] :
         {std::pair{"report", good}, std::pair{"--list", "--list " + good},
          std::pair{"--problems", "--problems 100000 --seed 1 " + good}}) {
        QTest::newRow(qPrintable(QString(name) + " to a full disk")) << arguments << ">/dev/full"
                                                                     << "No space left on device";
        QTest::newRow(qPrintable(QString(name) + " to a closed output")) << arguments << ">&-"
                                                                         << "Bad file descriptor";
    }
}

void TestChecker::writeFailuresAreErrors() {
    QFETCH(QString, arguments);
    QFETCH(QString, redirect);
    QFETCH(QString, reason);
    const ShellRun run = shell("\"$CHECK\" " + arguments + " " + redirect);
    QCOMPARE(run.code, 2);
    QCOMPARE(QString::fromUtf8(run.err), "kest4-check: cannot write the output: " + reason + "\n");
}

void TestChecker::aVanishedReaderStopsIt() {
    // SIGPIPE ignored, as some services and CI runners start programs: the
    // write fails with EPIPE, and the checker stops at once.
    const ShellRun run =
        shell("trap '' PIPE; \"$CHECK\" --problems 18446744073709551615 --seed 1 '" + kGood +
              "' | head -1; exit 0");
    QCOMPARE(run.code, 0);
    QCOMPARE(run.out.count('\n'), 1);
    QVERIFY2(run.err.contains("kest4-check: cannot write the output: Broken pipe"), run.err);
    QVERIFY(run.milliseconds < 30000);
}

void TestChecker::manyFindingsInBoundedMemory() {
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("AddressSanitizer needs more address space than the limit this test sets");
#else
    // 20 MB of findings: short right and wrong lines, none explained, many
    // texts marked both ways. The checker runs in 64 MB of address space
    // beyond what it needs to start.
    Files files;
    QByteArray text;
    text.reserve(21'000'000);
    for (int i = 0; text.size() < 20'000'000; ++i) {
        text +=
            i % 3 == 0 ? "r\n" : (i % 3 == 1 ? "ra\n" : "w" + QByteArray::number(i % 5000) + "x\n");
        if (i % 7 == 0)
            text += "r" + QByteArray::number(i % 5000) + "x\n";
    }
    const QString path = files.write("many.txt", text);
    const ShellRun run = shell("ulimit -v 120000; \"$CHECK\" '" + path + "'");
    QVERIFY2(run.code == 0, run.out.left(2000) + run.err);
    QVERIFY2(run.err.isEmpty(), run.err);
    QVERIFY(run.out.contains("verdict: accepted"));
    QVERIFY(run.out.contains(": note: "));
    // Four kinds of findings, each listed at most a hundred times.
    QVERIFY(run.out.count(": warning: ") <= 4 * 100);
#endif
}

void TestChecker::notEnoughMemory_data() {
    QTest::addColumn<QString>("arguments");
    QTest::addColumn<int>("megabytes"); // of the file
    QTest::newRow("report, in one part") << "" << 6;
    QTest::newRow("report, in two parts on two threads") << "" << 24;
    QTest::newRow("--list") << "--list" << 24;
    QTest::newRow("--problems") << "--problems 5 --seed 1" << 24;
}

void TestChecker::notEnoughMemory() {
#if defined(KEST4_ADDRESS_SANITIZER)
    QSKIP("AddressSanitizer needs more address space than the limits this test sets");
#else
    // Whatever memory is left, each command either runs to its end or says
    // that there is not enough memory and exits with 2: memory that runs out
    // on either thread of the report, while reading, sorting or comparing,
    // or while the report is written, never aborts the program. The real
    // program runs under a limit of its address space (ulimit -v), from what
    // it needs to start upwards. The phrases are each marked both ways, so
    // that every stage has work; a file of 8 MB or more is read in two parts.
    QFETCH(QString, arguments);
    QFETCH(int, megabytes);
    Files files;
    QByteArray text;
    text.reserve(megabytes * 1'050'000);
    for (int i = 0; text.size() < megabytes * 1'000'000; ++i)
        text += (i % 2 ? "r" : "w") + QByteArray("the same phrase, number ") +
                QByteArray::number(i % 5000) + " of them, long enough|an explanation\n";
    const QString path = files.write("large.txt", text);
    text.clear();
    const auto run = [&](int kib, const QString &command) {
        return shell(
            QString("ulimit -v %1; \"$CHECK\" %2 '%3' >/dev/null").arg(kib).arg(command, path));
    };
    // What it takes to start.
    int start = 8 * 1024;
    while (run(start, "--help").code != 0 && start < 512 * 1024)
        start += 2 * 1024;
    bool failed = false, done = false;
    for (const int more : {0, 1, 2, 4, 6, 8, 12, 16, 20, 24, 32, 40, 48, 64, 96, 160}) {
        const ShellRun result = run(start + more * 1024, arguments);
        const QByteArray what = QByteArray::number(more) + " MB more than the start: exit " +
                                QByteArray::number(result.code) + ": " + result.err;
        QVERIFY2(result.code >= 0 && result.code <= 2, what.constData());
        if (result.code == 2) {
            QVERIFY2(result.err.contains("not enough memory"), what.constData());
            failed = true;
        } else {
            QVERIFY2(result.err.isEmpty(), what.constData());
            done = true;
        }
    }
    // The smallest limits are too small, the largest are not.
    QVERIFY(failed);
    QVERIFY(done);
#endif
}

void TestChecker::findingsPastTheFirstHundredAreCounted() {
    Files files;
    QByteArray text = "rright|x\n";
    for (int i = 0; i < 250; ++i)
        text += "wwrong " + QByteArray::number(i) + "\n";
    const Run run = check({files.write("unexplained.txt", text)});
    QCOMPARE(warnings(run.out).size(), 100);
    QVERIFY(warnings(run.out).constFirst().contains(":2: warning: a wrong phrase without"));
    QVERIFY(warnings(run.out).constLast().contains(":101: warning: "));
    QVERIFY2(run.out.contains(": note: 150 more wrong phrases without explanation are not listed"),
             qPrintable(run.out));
}

void TestChecker::cutOffSequenceNamesItsLine() {
    Files files;
    const QString path = files.write("cut.txt", "ra\nwb|x\nwc|x\nwd|x\nre caf\xC3");
    const Run run = check({path});
    QVERIFY(run.out.contains("text Windows-1252"));
    QVERIFY2(run.out.contains(path + ":5: warning: the file is neither valid UTF-8"),
             qPrintable(run.out));
}

void TestChecker::textsMarkedBothWaysWhateverTheFileSize() {
    // The report finds texts marked both ways from the places it kept while
    // they take little beside the file, else by reading the file again. The
    // same phrases, once in a file of short lines and once with a long
    // comment after them, must give the same findings either way: the
    // first hundred in file order, the short texts, the rest counted.
    QByteArray phrases;
    for (int i = 0; i < 3000; ++i) {
        const QByteArray text = i % 10 == 0 ? QByteArray::number(i % 70) // short texts too
                                            : "text " + QByteArray::number(i % 1000);
        phrases += (i % 3 == 0 ? "w" : "r") + text + (i % 3 == 0 ? "|x\n" : "\n");
    }
    QByteArray comment;
    for (int i = 0; i < 5000; ++i)
        comment += "; " + QByteArray(98, 'c') + "\n";
    Files files;
    const QString small = files.write("small.txt", phrases);
    const QString padded = files.write("padded.txt", phrases + comment);
    const Run a = check({small});
    const Run b = check({padded});
    const auto sameText = [](const Run &run, const QString &path) {
        QStringList lines;
        for (const QString &line : run.out.split('\n'))
            if (line.contains("marked both") || line.contains("same phrase text"))
                lines << line.mid(path.size());
        return lines;
    };
    QCOMPARE(sameText(a, small).size(), 101); // a hundred listed, and the note
    QVERIFY2(sameText(a, small).constLast().contains("more phrase texts marked both"),
             qPrintable(sameText(a, small).constLast()));
    QCOMPARE(sameText(b, padded), sameText(a, small));
}

void TestChecker::readingInPartsGivesTheSameReport_data() {
    QTest::addColumn<QByteArray>("text");
    // Every kind of finding, texts marked both ways within and across the
    // parts, every kind of line break, lines past the cut.
    std::mt19937 random(7);
    const auto pick = [&](int n) { return int(random() % unsigned(n)); };
    const QByteArray breaks[] = {"\n", "\r\n", "\r", "\n\n"};
    QByteArray mixed;
    for (int i = 0; i < 400; ++i) {
        const int kind = pick(20);
        QByteArray line;
        if (kind == 0)
            line = "; a comment";
        else if (kind == 1)
            line = "Rcapital " + QByteArray::number(i);
        else if (kind == 2)
            line = " rblank before";
        else if (kind == 3)
            line = "r|an empty phrase";
        else if (kind == 4)
            line = "w" + QByteArray(150 + pick(300), 'x') + "|long";
        else if (kind == 5)
            line = "r" + QByteArray(kMaxLineBytes + 10, 'y');
        else if (kind == 6)
            line = "wIt i\xE2\x80\x8Bs.|an invisible character";
        else if (kind == 7)
            line = "w" + QByteArray::number(pick(30)); // short, and not explained
        else if (kind == 8) // the same text, its accent one character or two
            line = (pick(2) ? "r" : "w") + QByteArray(pick(2) ? "caf\xC3\xA9 " : "cafe\xCC\x81 ") +
                   QByteArray::number(pick(10));
        else if (kind == 9)
            line = "r \xC2\xA0 |shows nothing";
        else
            line = (pick(2) ? "r" : "w") + QByteArray("the same text ") +
                   QByteArray::number(pick(60)) + (pick(3) ? "|why" : "");
        mixed += line + breaks[pick(4)];
    }
    QTest::newRow("UTF-8") << mixed;
    QTest::newRow("Windows-1252") << mixed + "wcaf\xE9|x\n" + mixed;
    QTest::newRow("a NUL byte") << mixed + QByteArray("rbefore\0after\n", 14) + mixed;
    QByteArray startsLate = "wthe one wrong line|why\nrthe one right line\n";
    for (int i = 0; i < 30; ++i)
        startsLate += "xa line of no kind\n";
    QTest::newRow("the kinds that decide, across the split") << startsLate + mixed;
    QTest::newRow("a byte-order mark on a later line")
        << "\xEF\xBB\xBFrbom at the start\n\xEF\xBB\xBFrbom on line 2\n" + mixed;
    QByteArray shortLines;
    for (int i = 0; i < 3000; ++i)
        shortLines += (i % 2 ? "r" : "w") + QByteArray::number(i % 700) + "\n";
    QTest::newRow("too many phrases to keep their places") << shortLines;
    QByteArray shortTexts; // more than a few thousand texts of up to three bytes
    for (int i = 0; i < 6000; ++i) {
        const QByteArray text =
            QByteArray(1, char('a' + i % 26)) + char('a' + i / 26 % 26) + char('a' + i / 676 % 26);
        shortTexts += (i % 3 ? "r" : "w") + text + "\n" + (i % 5 ? "w" : "r") + text + "\n";
    }
    QTest::newRow("many short texts") << shortTexts;
}

void TestChecker::readingInPartsGivesTheSameReport() {
    // A large file is read in parts, two at a time, split where lines start;
    // the report must be the one a single reading gives, however it is parted.
    QFETCH(QByteArray, text);
    Files files;
    const QString path = files.write("parts.txt", text);
    CheckerOptions whole;
    whole.partsFrom = ~std::uint64_t{0};
    const Run expected = check({path}, whole);
    QVERIFY(expected.out.contains("verdict: "));
    // Parts of a line or two, then larger and larger ones.
    std::vector<std::uint64_t> partSizes = {1, 10, 30, 45, 60, 100};
    for (int step = 1; step < 40; ++step)
        partSizes.push_back(std::uint64_t(text.size()) * std::uint64_t(step) / 40 +
                            std::uint64_t(step % 3));
    for (const std::uint64_t bytes : partSizes) {
        CheckerOptions parts;
        parts.partsFrom = 1;
        parts.partBytes = bytes;
        const Run run = check({path}, parts);
        QCOMPARE(run.code, expected.code);
        QCOMPARE(run.out, expected.out);
        QCOMPARE(run.err, expected.err);
    }
    // Keys of a few bits make many different texts share keys: they are told
    // apart when compared, and the report is the same.
    for (const std::uint64_t bytes : {std::uint64_t{0}, std::uint64_t{45}, partSizes[20]}) {
        CheckerOptions fewBits;
        fewBits.partsFrom = bytes > 0 ? 1 : ~std::uint64_t{0};
        fewBits.partBytes = bytes;
        fewBits.keyBits = 3;
        const Run run = check({path}, fewBits);
        QCOMPARE(run.out, expected.out);
        QCOMPARE(run.code, expected.code);
    }
}

void TestChecker::lookAlikeTexts_data() {
    // Two texts are the same when they are drawn the same.
    QTest::addColumn<QByteArray>("right");
    QTest::addColumn<QByteArray>("wrong");
    QTest::addColumn<bool>("windows1252");
    QTest::addColumn<bool>("alike");
    const auto row = [](const char *name, const QByteArray &right, const QByteArray &wrong,
                        bool alike) { QTest::newRow(name) << right << wrong << false << alike; };
    row("the same bytes", "It is.", "It is.", true);
    row("trailing blanks", "It is.", "It is.   ", true);
    row("leading tab", "It is.", "\tIt is.", true);
    row("a run of blanks", "It is.", "It   is.", true);
    row("no-break space", "It is.", "It\xC2\xA0is.", true);
    row("ideographic space", "It is.", "It\xE3\x80\x80is.", true);
    row("zero-width space", "It is.", "It i\xE2\x80\x8Bs.", true);
    row("word joiner", "It is.", "It\xE2\x81\xA0 is.", true);
    row("soft hyphen inside a word", "Their decision was final.",
        "Their deci\xC2\xADsion was final.", true);
    row("byte-order mark inside", "It is.", "It \xEF\xBB\xBFis.", true);
    row("e and an acute, composed and decomposed", "Un caf\xC3\xA9 noir.", "Un cafe\xCC\x81 noir.",
        true);
    row("Hangul syllable and its letters", "\xED\x95\x9C", "\xE1\x84\x92\xE1\x85\xA1\xE1\x86\xAB",
        true);
    row("a short text", "a", " a\xE2\x80\x8B ", true);
    row("long texts", QByteArray(3000, 'a') + ".", QByteArray(3000, 'a') + ".", true);
    row("long texts, one letter apart", QByteArray(3000, 'a') + ".", QByteArray(3000, 'a') + "!",
        false);
    row("alike in the bytes read, different past the cut", QByteArray(5000, 'a'),
        QByteArray(4095, 'a') + "b", true);
    row("right-to-left override", "It is.", "\xE2\x80\xAEIt is.", false);
    row("right-to-left mark", "It is 5.",
        "It is \xE2\x80\x8F"
        "5.",
        false);
    row("Persian word with and without the zero-width non-joiner",
        "\xD9\x85\xDB\x8C\xE2\x80\x8C\xD8\xB1\xD9\x88\xD9\x85", // mi-ravam, parted
        "\xD9\x85\xDB\x8C\xD8\xB1\xD9\x88\xD9\x85", false);     // joined
    row("zero-width joiner", "\xE0\xA4\x95\xE0\xA5\x8D\xE0\xA4\xB7",
        "\xE0\xA4\x95\xE0\xA5\x8D\xE2\x80\x8D\xE0\xA4\xB7", false);
    row("variation selector", "I \xE2\x98\xBA it.", "I \xE2\x98\xBA\xEF\xB8\x8F it.", false);
    row("different letters", "It is.", "It's.", false);
    row("letter case", "It is.", "it is.", false);
    row("a blank that joins", "It is.", "Itis.", false);
    row("short, different", "ab", "ba", false);
    // The 64-bit hash the texts were once told apart by alone: the second
    // block's factor was the running hash, so a block of those bytes lost all
    // before it. These two differ in their first block and share the rest.
    row("two texts that shared a hash", "Lesson 000024421 is in. MsBzROWh",
        "Lesson 000589638 is in. eGLiClbw", false);
    QTest::newRow("Windows-1252: no-break space")
        << QByteArray("It is.") << QByteArray("It\xA0is.") << true << true;
    QTest::newRow("Windows-1252: soft hyphen")
        << QByteArray("Their decision.") << QByteArray("Their deci\xADsion.") << true << true;
    QTest::newRow("Windows-1252: letters")
        << QByteArray("caf\xE9") << QByteArray("cafe") << true << false;
}

void TestChecker::lookAlikeTexts() {
    // The pair stands on lines 1 and 4 of files of every shape the report
    // reads in its own way. Whatever the shape, only texts drawn the same
    // are reported.
    QFETCH(QByteArray, right);
    QFETCH(QByteArray, wrong);
    QFETCH(bool, windows1252);
    QFETCH(bool, alike);
    const QByteArray pair = "r" + right + "\nwother one|x\nwother two|x\nw" + wrong +
                            "|x\nrfine\n" + (windows1252 ? "; caf\xE9\n" : "");
    const QString expected = ":4: warning: the same phrase text is marked 'w' here and 'r' on "
                             "line 1 (ID 0)";
    reportInEveryShape(pair, [&](const Run &run, const QString &path, const QString &where) {
        QCOMPARE(run.out.contains("text Windows-1252"), windows1252);
        QVERIFY2(run.out.contains(path + expected) == alike, qPrintable(where));
        QVERIFY2(warnings(run.out).filter("same phrase text").size() == (alike ? 1 : 0),
                 qPrintable(where));
    });
}

void TestChecker::repeatedPhrases_data() {
    // A phrase text given again with the same kind, after the look-alike
    // normal form: each later copy names the first.
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("expected"); // every repeat finding, "line: words"
    const QString right = "the same right phrase as line %1 (ID %2)";
    const QString wrong = "the same wrong phrase as line %1 (ID %2)";
    QTest::newRow("a right phrase twice") << QByteArray("rIt is.|a\nwIt are.|b\nrIt is.|c\n")
                                          << QStringList{"3: " + right.arg(1).arg(0)};
    QTest::newRow("a wrong phrase twice, with and without explanation")
        << QByteArray("rfine\nwIt are.|b\nrgood\nwIt are.\n")
        << QStringList{"4: " + wrong.arg(2).arg(1)};
    QTest::newRow("three copies name the first")
        << QByteArray("rOne.\nwTwo.|x\nrOne.\nrOne.\n")
        << QStringList{"3: " + right.arg(1).arg(0), "4: " + right.arg(1).arg(0)};
    QTest::newRow("look-alike: blanks and an accent written as two characters")
        << QByteArray("rUn caf\xC3\xA9 noir.\nwx|y\nr Un  cafe\xCC\x81 noir. |z\n")
        << QStringList{"3: " + right.arg(1).arg(0)};
    QTest::newRow("a short text") << QByteArray("ra\nwb|x\nra\n")
                                  << QStringList{"3: " + right.arg(1).arg(0)};
    QTest::newRow("both kinds, then again wrong")
        << QByteArray("rIt is.\nwIt is.|x\nwIt is.|y\nrfine\n")
        << QStringList{"3: " + wrong.arg(2).arg(1)};
    QTest::newRow("letter case differs") << QByteArray("rIt is.\nwx|y\nrit is.\n") << QStringList{};
    QTest::newRow("the same text past the cut is the same phrase")
        << "r" + QByteArray(5000, 'a') + "\nwx|y\nr" + QByteArray(4095, 'a') + "b\n"
        << QStringList{"3: " + right.arg(1).arg(0)};
    QTest::newRow("a comment line between does not count")
        << QByteArray("rOne.\n; rOne.\nwx|y\nrOne.\n") << QStringList{"4: " + right.arg(1).arg(0)};
}

void TestChecker::repeatedPhrases() {
    // On every shape of file the report reads in its own way, the same
    // findings; and a repeat is a warning, never a refusal.
    QFETCH(QByteArray, text);
    QFETCH(QStringList, expected);
    // Enough other phrases of each kind for both modes.
    text += "rplayable 1\nrplayable 2\nrplayable 3\nwplayable 4|x\nwplayable 5|x\nwplayable 6|x\n";
    reportInEveryShape(text, [&](const Run &run, const QString &path, const QString &where) {
        QStringList found;
        for (const QString &w : warnings(run.out).filter(" phrase as line "))
            found << w.mid(path.size() + 1).replace(": warning: ", ": ").section(';', 0, 0);
        QVERIFY2(found == expected, qPrintable(where));
        QVERIFY2(run.code == kCheckAccepted, qPrintable(where));
    });
}

void TestChecker::manyRepeatsAreCounted() {
    // The first hundred repeats in file order are listed and the rest
    // counted, however the file is read: the copies spread over both parts,
    // with places kept or found again.
    QByteArray text = "wthe one wrong|x\n";
    for (int i = 0; i < 400; ++i)
        text += "r" + (i % 2 ? QByteArray("copy") : "text " + QByteArray::number(i % 7)) + "\n";
    QByteArray manyPhrases = text;
    for (int i = 0; i < 3000; ++i)
        manyPhrases += "w" + QByteArray::number(1000 + i) + "x|y\n";
    Files files;
    for (const QByteArray &body : {text, manyPhrases}) {
        const QString path = files.write("copies.txt", body);
        for (const std::uint64_t partBytes :
             {std::uint64_t{0}, std::uint64_t{40}, std::uint64_t{3000}}) {
            CheckerOptions options;
            options.partsFrom = partBytes > 0 ? 1 : ~std::uint64_t{0};
            options.partBytes = partBytes;
            const Run run = check({path}, options);
            const QStringList repeats = warnings(run.out).filter(" phrase as line ");
            QCOMPARE(repeats.size(), 100);
            // Eight texts: "copy" first on line 3, and repeated from line 5 on.
            QVERIFY2(repeats.constFirst().startsWith(path + ":5: warning: the same right phrase "
                                                            "as line 3 (ID 2)"),
                     qPrintable(repeats.constFirst()));
            QVERIFY2(repeats.constLast().startsWith(path + ":109: "),
                     qPrintable(repeats.constLast()));
            QVERIFY2(run.out.contains(": note: 292 more phrase texts repeated with the same kind "
                                      "are not listed"),
                     qPrintable(run.out));
        }
    }
}

void TestChecker::phrasesThatShowNothing_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("windows1252");
    QTest::addColumn<QString>("finding"); // empty for none
    const QString empty = "the phrase text is empty (ID 3)";
    const QString nothing = "the phrase text shows nothing: it holds only white space or "
                            "invisible characters (ID 3)";
    QTest::newRow("the kind letter only") << QByteArray("w") << false << empty;
    QTest::newRow("nothing before the bar") << QByteArray("w|why") << false << empty;
    QTest::newRow("blanks") << QByteArray("w   |why") << false << nothing;
    QTest::newRow("tabs") << QByteArray("w\t\t") << false << nothing;
    QTest::newRow("no-break spaces") << QByteArray("w\xC2\xA0\xC2\xA0|why") << false << nothing;
    QTest::newRow("ideographic space") << QByteArray("w\xE3\x80\x80|why") << false << nothing;
    QTest::newRow("a soft hyphen") << QByteArray("w \xC2\xAD |why") << false << nothing;
    QTest::newRow("a zero-width space") << QByteArray("w\xE2\x80\x8B|why") << false << nothing;
    QTest::newRow("a right-to-left mark") << QByteArray("w\xE2\x80\x8F|why") << false << nothing;
    QTest::newRow("a letter") << QByteArray("w .|why") << false << QString();
    QTest::newRow("Windows-1252: no-break spaces")
        << QByteArray("w\xA0\xA0|why") << true << nothing;
    QTest::newRow("Windows-1252: a soft hyphen") << QByteArray("w\xAD|why") << true << nothing;
    QTest::newRow("Windows-1252: the bytes of a UTF-8 zero-width space are letters")
        << QByteArray("w\xE2\x80\x8B|why") << true << QString();
}

void TestChecker::phrasesThatShowNothing() {
    // A phrase whose slot shows nothing is reported as an empty phrase, in
    // whichever encoding the file is shown, read in one part or several.
    QFETCH(QByteArray, line);
    QFETCH(bool, windows1252);
    QFETCH(QString, finding);
    Files files;
    const QString path =
        files.write("nothing.txt", "rfirst\nwsecond|x\nwthird|x\n" + line + "\nrfifth\nrsixth\n" +
                                       (windows1252 ? "rcaf\xE9\n" : ""));
    for (const std::uint64_t partBytes : {std::uint64_t{0}, std::uint64_t{8}}) {
        CheckerOptions options;
        options.partsFrom = partBytes > 0 ? 1 : ~std::uint64_t{0};
        options.partBytes = partBytes;
        const Run run = check({path}, options);
        QCOMPARE(run.out.contains("text Windows-1252"), windows1252);
        const QStringList found = warnings(run.out).filter(path + ":4: warning: the phrase text");
        QCOMPARE(found,
                 finding.isEmpty() ? QStringList() : QStringList{path + ":4: warning: " + finding});
    }
}

void TestChecker::invisibleCharacters() {
    Files files;
    const QString path =
        files.write("hidden.txt",
                    "rIt is.\nw\xE2\x80\xAEIt is.|x\nwIt i\xE2\x80\x8Bs not.|x\nwplain|x\nrfine\n");
    const Run run = check({path});
    for (const int line : {2, 3})
        QVERIFY2(run.out.contains(path + QString(":%1: warning: the phrase holds an invisible "
                                                 "character")
                                             .arg(line)),
                 qPrintable(run.out));
    QCOMPARE(warnings(run.out).filter("invisible").size(), 2);
    // In a Windows-1252 file those bytes are letters, and nothing is invisible.
    const QString latin =
        files.write("latin-hidden.txt", "rIt is.\nw\xE2\x80\xAEIt is.|x\nwb|x\nwc|x\nrd\xE9\n");
    QVERIFY(!check({latin}).out.contains("invisible"));
}

void TestChecker::listOfAWindows1252File() {
    Files files;
    const QString path = files.write("latin.txt", "rcaf\xE9 \x93ok\x94|\x9B"
                                                  "2J\nwna\xEFve|x\n");
    const Run run = check({"--list", path});
    QCOMPARE(run.code, 0);
    QCOMPARE(run.out, QString("0\tr\tcaf\\xe9 \\x93ok\\x94\t\\x9b2J\n"
                              "1\tw\tna\\xefve\tx\n"));
}

void TestChecker::phraseWidths_data() {
    QTest::addColumn<QByteArray>("phrase");
    QTest::addColumn<bool>("windows1252"); // the file is made no UTF-8 by a line of its own
    QTest::addColumn<Drawn>("drawn");
    const QByteArray words =
        QByteArray("It was a long day at the office, and nobody wanted to stay. ").repeated(20);
    const QByteArray capitals =
        QByteArray("THE COMMITTEE HAS AGREED THAT EVERY MEMBER WILL BRING LUNCH. ").repeated(10);
    QTest::newRow("ordinary English that fits")
        << words.left(110).trimmed() << false << Drawn::Whole;
    QTest::newRow("English drawn smaller") << words.left(250).trimmed() << false << Drawn::Smaller;
    QTest::newRow("English cut") << words.left(600).trimmed() << false << Drawn::Cut;
    // Counted in characters these were only drawn smaller, or drawn whole.
    QTest::newRow("200 ideographs")
        << QByteArray("\xE4\xB8\xAD").repeated(200) << false << Drawn::Cut;
    QTest::newRow("300 capitals") << capitals.left(300).trimmed() << false << Drawn::Cut;
    // Counted in characters this one was drawn smaller.
    QTest::newRow("a letter with 300 combining marks")
        << "a" + QByteArray("\xCC\x81").repeated(300) << false << Drawn::Whole;
    // A phrase of a file that is not UTF-8 is measured as the window decodes
    // it: the bytes C3 A9 are two letters, not one; the byte E9 is a letter.
    QTest::newRow("Windows-1252: bytes that would be one UTF-8 letter")
        << QByteArray("\xC3\xA9").repeated(55) << true << Drawn::Smaller;
    QTest::newRow("Windows-1252: letters that are no UTF-8")
        << QByteArray(150, '\xE9') << true << Drawn::Smaller;
}

void TestChecker::phraseWidths() {
    QFETCH(QByteArray, phrase);
    QFETCH(bool, windows1252);
    QFETCH(Drawn, drawn);
    Files files;
    const QString path = files.write("widths.txt", "r" + phrase + "\nwa|x\nwb|x\nwc|x\nrd" +
                                                       (windows1252 ? "\xE9" : "") + "\n");
    const Run run = check({path});
    QCOMPARE(run.out.contains("text Windows-1252"), windows1252);
    const QStringList found = warnings(run.out).filter(path + ":1: warning: the phrase ");
    const QString smaller = path + ":1: warning: the phrase does not fit its slot in the normal "
                                   "type; the window draws it smaller (ID 0)";
    const QString cut = path + ":1: warning: the phrase is too long for its slot even in the "
                               "smallest type; the window cuts it and shows the whole phrase only "
                               "as a tooltip (ID 0)";
    QCOMPARE(found, drawn == Drawn::Whole ? QStringList()
                                          : QStringList{drawn == Drawn::Smaller ? smaller : cut});
}

void TestChecker::helpSaysWhatTheCheckerDoes() {
    QFile file(QStringLiteral(KEST4_FIXTURES "/../../../help/KEST4.HLP"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString help = QString::fromUtf8(file.readAll());
    // A line is cut by bytes, which are fewer letters in most scripts.
    QCOMPARE(kMaxLineBytes, std::size_t{4096});
    const QString simple = help.simplified();
    QVERIFY(simple.contains("Only the first 4,096 bytes of a line are read."));
    QVERIFY(simple.contains("about 2,000 of Greek, Cyrillic, Arabic or Hebrew"));
    QVERIFY(!simple.contains("4,096 characters"));

    // The example report is the checker's, line for line: the help wraps
    // long lines (going on indented) and shortens one with "...".
    auto blocks =
        QRegularExpression("<pre>\n(.*?)</pre>", QRegularExpression::DotMatchesEverythingOption)
            .globalMatch(help.mid(help.indexOf("<h2><a name=\"checker\">")));
    QStringList pres;
    while (blocks.hasNext())
        pres << blocks.next().captured(1).replace("&lt;", "<").replace("&gt;", ">");
    QCOMPARE(pres.size(), 3); // the usage, the file, its report
    Files files;
    const QString path = files.write("lesson3.txt", pres[1].toUtf8());
    const Run run = check({path});
    QCOMPARE(run.code, 1);
    const QStringList report = QString(run.out).replace(path, "lesson3.txt").split('\n');
    QStringList shown;
    for (const QString &line : pres[2].split('\n', Qt::SkipEmptyParts))
        if (line.startsWith("  ") && !shown.isEmpty())
            shown.last() += ' ' + line.trimmed();
        else
            shown << line;
    QCOMPARE(shown.size(), report.size() - 1); // the report ends with a line break
    for (int i = 0; i < shown.size(); ++i) {
        if (shown[i].endsWith("..."))
            QVERIFY2(report[i].startsWith(shown[i].chopped(3)), qPrintable(report[i]));
        else
            QCOMPARE(report[i], shown[i]);
    }
}

QTEST_APPLESS_MAIN(TestChecker)
#include "tst_checker.moc"
