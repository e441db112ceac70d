// The inspection library as a program uses it: the result as data, the
// byte ranges of findings, and the same result from bytes in memory as from
// the file that holds them.
#include "Inspection.h"
#include "Report.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <set>

#include <fstream>
#include <sstream>

using namespace kest4;

Q_DECLARE_METATYPE(kest4::FindingKind)

namespace {

std::string readAll(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll().toStdString();
}

QString describe(const Finding &f) {
    return QString("line %1 kind %2 id %3 bytes %4-%5: %6")
        .arg(f.fileLine)
        .arg(int(f.kind))
        .arg(f.id)
        .arg(f.from)
        .arg(f.to)
        .arg(QString::fromStdString(f.message));
}

// Everything a caller can read of a result, as text to compare.
QString describe(const Inspection &r) {
    QString text = QString("status %1 [%2] lines %3 r %4 w %5 none %6 dropped %7 enc %8 "
                           "accepted %9 right %10 [%11] wrong %12 [%13]\n")
                       .arg(int(r.status))
                       .arg(QString::fromStdString(r.error))
                       .arg(r.phraseLines)
                       .arg(r.rightLines)
                       .arg(r.wrongLines)
                       .arg(r.noKindLines)
                       .arg(r.droppedLines)
                       .arg(int(r.encoding))
                       .arg(r.accepted)
                       .arg(r.clickRight.canFormProblems)
                       .arg(QString::fromStdString(r.clickRight.whyNot))
                       .arg(r.clickWrong.canFormProblems)
                       .arg(QString::fromStdString(r.clickWrong.whyNot));
    for (const Finding &f : r.findings)
        text += describe(f) + '\n';
    for (std::size_t k = 0; k < kFindingKinds; ++k)
        text += QString::number(r.unlisted[k]) + ' ';
    return text;
}

// The question files of the tests and the fuzzer's seeds.
QStringList questionFiles() {
    QStringList files;
    for (const QString &folder : {QString(KEST4_FIXTURES), QString(KEST4_WINDOW_FIXTURES),
                                  QString(KEST4_FUZZ_SEEDS), QString(KEST4_DATA)}) {
        const QDir dir(folder);
        for (const QString &name : dir.entryList(QDir::Files))
            files << dir.filePath(name);
    }
    return files;
}

} // namespace

class TestInspection : public QObject {
    Q_OBJECT

private slots:
    void inMemoryAsInTheFile_data();
    void inMemoryAsInTheFile();
    void resultAsData();
    void findingRanges_data();
    void findingRanges();
    void fileThatCannotBeRead();
    void reportIsRenderedFromTheResult();
    void reportSaysOneInTheSingular_data();
    void reportSaysOneInTheSingular();
    void linesOfTheFindingsNotListed_data();
    void linesOfTheFindingsNotListed();
};

void TestInspection::inMemoryAsInTheFile_data() {
    QTest::addColumn<QString>("path");
    const QStringList files = questionFiles();
    QVERIFY(files.size() > 10);
    for (const QString &file : files)
        QTest::newRow(qPrintable(QDir(file).dirName() + "/" + QFileInfo(file).fileName())) << file;
}

void TestInspection::inMemoryAsInTheFile() {
    // The set editor inspects the text it holds; kest4-check the file. The
    // two must never disagree, whether the text is read whole or in parts.
    QFETCH(QString, path);
    const std::string bytes = readAll(path);
    const QString expected = describe(inspectFile(path.toStdString()));
    QCOMPARE(describe(inspectText(bytes)), expected);
    for (const std::uint64_t partBytes :
         {std::uint64_t{1}, std::uint64_t{50}, std::uint64_t{700}}) {
        InspectOptions parts;
        parts.partsFrom = 1;
        parts.partBytes = partBytes;
        QCOMPARE(describe(inspectText(bytes, parts)), expected);
        QCOMPARE(describe(inspectFile(path.toStdString(), parts)), expected);
    }
}

void TestInspection::resultAsData() {
    std::string text = "; a set\nrIt is.\nwIt are.|verb\nwIt am.\nRcapital\nrIt is.\n";
    for (int i = 0; i < 130; ++i)
        text += "xno kind " + std::to_string(i) + "\n";
    const Inspection r = inspectText(text);
    QCOMPARE(r.status, Inspection::Status::Inspected);
    QCOMPARE(r.phraseLines, 135);
    QCOMPARE(r.rightLines, 2);
    QCOMPARE(r.wrongLines, 2);
    QCOMPARE(r.noKindLines, 131);
    QCOMPARE(r.droppedLines, std::uint64_t{1});
    QCOMPARE(r.encoding, TextEncoding::Ascii);
    QVERIFY(r.accepted);
    QVERIFY(!r.clickRight.canFormProblems);
    QVERIFY(r.clickRight.whyNot.find("ClickRight cannot be played") != std::string::npos);
    QVERIFY(!r.clickWrong.canFormProblems);
    QVERIFY(!r.playable());
    // A hundred of the lines of no kind are listed, by line; the rest counted.
    std::size_t noKind = 0;
    for (std::size_t i = 0; i < r.findings.size(); ++i) {
        noKind += r.findings[i].kind == FindingKind::NoKind;
        if (i > 0)
            QVERIFY(r.findings[i - 1].fileLine <= r.findings[i].fileLine);
    }
    QCOMPARE(noKind, kListedPerKind);
    QCOMPARE(r.unlisted[std::size_t(FindingKind::NoKind)], std::uint64_t{31});
    QCOMPARE(findingKindName(FindingKind::NoKind), std::string_view("lines of no kind"));
    const auto repeat = std::find_if(r.findings.begin(), r.findings.end(), [](const Finding &f) {
        return f.kind == FindingKind::Repeated;
    });
    QVERIFY(repeat != r.findings.end());
    QCOMPARE(repeat->fileLine, std::uint64_t{6});
    QCOMPARE(repeat->id, 4);
}

void TestInspection::findingRanges_data() {
    // Each finding says where in its line it applies, in bytes from the
    // line's start; the set's first line is "rFine.|x" and its second
    // "wAlso fine.|x" unless the row's text is placed there.
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<FindingKind>("kind");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::newRow("a line of no kind: its first byte")
        << QByteArray("xno kind") << FindingKind::NoKind << 0 << 1;
    QTest::newRow("an empty phrase: where it stands")
        << QByteArray("r|x") << FindingKind::EmptyPhrase << 1 << 1;
    QTest::newRow("a phrase that shows nothing: its text")
        << QByteArray("r \xC2\xA0 |x") << FindingKind::EmptyPhrase << 1 << 5;
    QTest::newRow("a wrong phrase unexplained: the line")
        << QByteArray("wNo reason.") << FindingKind::Unexplained << 0 << 11;
    QTest::newRow("an invisible character: its bytes")
        << QByteArray("rIt i\xE2\x80\x8Bs.|x") << FindingKind::Invisible << 5 << 8;
    QTest::newRow("a second invisible character is not the one named")
        << QByteArray("r\xE2\x80\x8E"
                      "a\xE2\x80\x8B|x")
        << FindingKind::Invisible << 1 << 4;
    QTest::newRow("a cut line: the bytes cut off")
        << "r" + QByteArray(5000, 'a') << FindingKind::CutLine << 4096 << 5001;
    QTest::newRow("a phrase drawn cut: its text")
        << "r" + QByteArray(600, 'm') + "|x" << FindingKind::DrawnCut << 1 << 601;
    QTest::newRow("the same text as the first line: its text")
        << QByteArray("wFine. |x") << FindingKind::SameText << 1 << 7;
    QTest::newRow("a repeat of the second line: its text")
        << QByteArray("wAlso  fine.|x") << FindingKind::Repeated << 1 << 12;
    QTest::newRow("a NUL byte: the byte")
        << QByteArray("rbefore\0after", 13) << FindingKind::TextEnd << 7 << 8;
    QTest::newRow("a byte that is not UTF-8: the byte")
        << QByteArray("rcaf\xE9 noir|x") << FindingKind::Encoding << 4 << 5;
}

void TestInspection::findingRanges() {
    QFETCH(QByteArray, line);
    QFETCH(FindingKind, kind);
    QFETCH(int, from);
    QFETCH(int, to);
    const QByteArray text = "rFine.|x\r\nwAlso fine.|x\n" + line + "\r\nrmore\n";
    const Inspection r = inspectText(text.toStdString());
    const auto found = std::find_if(r.findings.begin(), r.findings.end(),
                                    [&](const Finding &f) { return f.kind == kind; });
    QVERIFY2(found != r.findings.end(), qPrintable(describe(r)));
    QCOMPARE(found->fileLine, std::uint64_t{3});
    QCOMPARE(found->from, std::uint64_t(from));
    QCOMPARE(found->to, std::uint64_t(to));
    QVERIFY(!found->message.empty());
}

void TestInspection::fileThatCannotBeRead() {
    QTemporaryDir dir;
    const Inspection missing = inspectFile(dir.filePath("missing.txt").toStdString());
    QCOMPARE(missing.status, Inspection::Status::NoSuchFile);
    QVERIFY(missing.error.find("missing.txt: no such file") != std::string::npos);
    QVERIFY(missing.findings.empty());
    const Inspection folder = inspectFile(dir.path().toStdString());
    QCOMPARE(folder.status, Inspection::Status::NotRegularFile);
    QVERIFY(folder.error.find("not a regular file") != std::string::npos);
}

void TestInspection::reportIsRenderedFromTheResult() {
    // kest4-check's report is the result, written out: the same result in
    // memory gives the same report as the file.
    const QString path = QString(KEST4_FIXTURES) + "/good.txt";
    std::ostringstream fromFile, fromMemory, err;
    const int a = writeReport("x.txt", inspectFile(path.toStdString()), fromFile, err);
    const int b = writeReport("x.txt", inspectText(readAll(path)), fromMemory, err);
    QCOMPARE(a, b);
    QCOMPARE(fromMemory.str(), fromFile.str());
    QVERIFY(fromFile.str().rfind("x.txt: ", 0) == 0);
    QVERIFY(err.str().empty());
}

// Asked for, the lines of the findings past those listed, whatever the
// parts the text is read in: every line with a finding is known.
void TestInspection::linesOfTheFindingsNotListed_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<quint64>("partBytes"); // 0: in one piece
    for (const char *kind : {"unexplained", "repeated", "marked both ways"})
        for (const quint64 part : {quint64(0), quint64(100), quint64(3000)})
            QTest::newRow(qPrintable(QString("%1, parts of %2 bytes").arg(kind).arg(part)))
                << QString(kind) << part;
}

void TestInspection::linesOfTheFindingsNotListed() {
    QFETCH(QString, kind);
    QFETCH(quint64, partBytes);
    // 450 findings of the kind, more than twice those listed, each on its
    // own line after a first line or two.
    QByteArray text = "rA first right phrase.\nwA first wrong phrase.|x\n";
    std::set<std::uint64_t> expected;
    for (int i = 0; i < 450; ++i) {
        const QByteArray n = QByteArray::number(i);
        if (kind == "unexplained") {
            text += "wWrong " + n + ".\n";
        } else if (kind == "repeated") {
            text += "rSame " + n + ".\nrSame " + n + ".\n";
        } else {
            text += "rBoth " + n + ".\nwBoth " + n + ".|x\n";
        }
        expected.insert(std::uint64_t(text.count('\n')));
    }
    InspectOptions options;
    options.unlistedLines = true;
    if (partBytes > 0) {
        options.partsFrom = 1;
        options.partBytes = partBytes;
    }
    const std::string_view bytes(text.constData(), std::size_t(text.size()));
    const Inspection r = inspectText(bytes, options);
    std::set<std::uint64_t> found(r.unlistedLines.begin(), r.unlistedLines.end());
    for (const Finding &f : r.findings)
        found.insert(f.fileLine);
    QCOMPARE(found.size(), expected.size());
    QVERIFY(found == expected);
    QVERIFY(std::is_sorted(r.unlistedLines.begin(), r.unlistedLines.end()));
    // Not asked for: only counted, as before.
    QVERIFY(inspectText(bytes).unlistedLines.empty());
}

// One of a thing is said in the singular, more in the plural.
void TestInspection::reportSaysOneInTheSingular_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("said");
    QTest::addColumn<QString>("notSaid");
    QTest::newRow("one phrase line") << QByteArray("rAlone.\n") << ": 1 phrase line: 1 right"
                                     << "phrase lines";
    QTest::newRow("two phrase lines") << QByteArray("rOne.\nwTwo.|x\n") << ": 2 phrase lines: "
                                      << "phrase line:";
    QTest::newRow("one byte past the cut") << "r" + QByteArray(4096, 'a') + "\nwx|y\n"
                                           << "(1 byte ignored)"
                                           << "1 bytes";
    QTest::newRow("two bytes past the cut") << "r" + QByteArray(4097, 'a') + "\nwx|y\n"
                                            << "(2 bytes ignored)"
                                            << "2 byte ";
    QByteArray unexplained = "rRight.\n";
    for (int i = 0; i < 101; ++i)
        unexplained += "wWrong " + QByteArray::number(i) + ".\n";
    QTest::newRow("one finding not listed")
        << unexplained << "note: 1 more wrong phrase without explanation is not listed"
        << "are not listed";
    QTest::newRow("two findings not listed")
        << unexplained + "wOne more.\n"
        << "note: 2 more wrong phrases without explanation are not listed"
        << "is not listed";
}

void TestInspection::reportSaysOneInTheSingular() {
    QFETCH(QByteArray, text);
    QFETCH(QString, said);
    QFETCH(QString, notSaid);
    std::ostringstream out, err;
    writeReport("x.txt", inspectText(std::string_view(text.constData(), std::size_t(text.size()))),
                out, err);
    const QString report = QString::fromStdString(out.str());
    QVERIFY2(report.contains(said), qPrintable(report));
    QVERIFY2(!report.contains(notSaid), qPrintable(report));
}

QTEST_GUILESS_MAIN(TestInspection)
#include "tst_inspection.moc"
