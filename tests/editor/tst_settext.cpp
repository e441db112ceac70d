// The set editor's text: a file opened and saved unedited keeps every byte;
// an edit changes only the lines edited; what Windows-1252 cannot hold is
// found before saving; files the editor cannot keep whole are read-only.
#include "PhraseList.h"
#include "SetText.h"

#include <QDirIterator>
#include <QRandomGenerator>
#include <QTest>

using namespace kest4;

// Tests SetText, the editor's model of a question file. SetText::fromBytes works out the encoding,
// byte-order mark, lines and line ends. shownText gives the UTF-8 text with each line break as LF.
// setShownText takes an edited text back, and bytes and bytesAsUtf8 give what a save writes. The
// helpers in the unnamed namespace split files and build the expected saved bytes on their own, so
// SetText is checked against a second reading of the same file. Each slot ending in _data fills
// rows that the slot of the same name runs once each. The metatype declarations let TextEncoding
// and LineEnd be row columns.
Q_DECLARE_METATYPE(kest4::TextEncoding)
Q_DECLARE_METATYPE(kest4::LineEnd)

namespace {

// Copies by size, not up to the first NUL, so files with NUL bytes reach SetText whole.
std::string toStd(const QByteArray &b) {
    return std::string(b.constData(), static_cast<std::size_t>(b.size()));
}
// The reverse of toStd, again by size, so NULs in saved bytes are compared too.
QByteArray fromStd(const std::string &s) {
    return QByteArray(s.data(), static_cast<qsizetype>(s.size()));
}

// qFatal ends the whole run, so a missing project file fails loudly instead of being compared as
// empty bytes.
QByteArray readFile(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    return file.readAll();
}

// Every question file the project keeps: the tests' fixtures, the fuzzers'
// seeds and the shipped sets.
QStringList projectFiles() {
    // Only a folder named fixtures one level under tests counts; a tests subfolder without one
    // adds nothing.
    const QString root = QStringLiteral(KEST4_SOURCE_DIR);
    QStringList files;
    const auto addUnder = [&](const QString &folder) {
        // QDir::Hidden also takes dot-files, and Subdirectories walks every folder below.
        QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
    };
    // NoDotAndDotDot keeps "." and ".." out, which would otherwise name tests itself and the root.
    for (const QString &sub : QDir(root + "/tests").entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (QFileInfo::exists(root + "/tests/" + sub + "/fixtures"))
            addUnder(root + "/tests/" + sub + "/fixtures");
    addUnder(root + "/fuzz/corpus");
    addUnder(root + "/data");
    // Sorted so rows come in the same order on every run and row names stay stable.
    files.sort();
    return files;
}

// A file's lines as the drill splits them (LF, CR LF, lone CR), each with
// its line end; nothing after a final line end is a line.
struct FileLine {
    QByteArray content;
    QByteArray end;
};
// Trace of "ra\r\nwb": at i=2 the CR is followed by LF, giving {"ra", "\r\n"}, then i=3 and
// from=4. After the loop from < size, so {"wb", ""} is added: 2 lines. "\n" alone gives one empty
// line with LF and nothing more. Empty input gives one empty line with no end, matching the
// editor's count of 1.
QList<FileLine> splitFile(const QByteArray &bytes) {
    QList<FileLine> lines;
    qsizetype from = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '\n' && bytes[i] != '\r')
            continue;
        // Checks i + 1 first, so a CR as the last byte is a lone CR, not a read past the end.
        const bool crLf = bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n';
        lines.append({bytes.mid(from, i - from), crLf ? "\r\n" : bytes.mid(i, 1)});
        // Steps over the LF of a CR LF so it does not start a second, empty line.
        i += crLf ? 1 : 0;
        from = i + 1;
    }
    // Adds text after the last line end, or the single empty line of an empty file; a file ending
    // in a line end adds nothing.
    if (from < bytes.size() || lines.isEmpty())
        lines.append({bytes.mid(from), {}});
    return lines;
}

// The bytes a file must save as once the given lines (0-based) are replaced
// by new ASCII texts: those lines new, with the most common line end (the
// last line only if the file ended with one), every other line as it was
// but where its line end would run into the one before.
QByteArray expectedAfterReplacing(const QByteArray &bytes, const SetText &text,
                                  const QMap<qsizetype, QByteArray> &replaced) {
    const QByteArray bom = text.byteOrderMark() ? bytes.left(3) : QByteArray();
    QList<FileLine> lines = splitFile(bytes.mid(bom.size()));
    // A line edited keeps its own line end.
    for (auto it = replaced.begin(); it != replaced.end(); ++it)
        lines[it.key()].content = it.value();
    // An empty line's LF after a lone CR would join it as CR LF: it ends in
    // a CR instead.
    for (qsizetype i = 1; i < lines.size(); ++i)
        if (lines[i].content.isEmpty() && lines[i].end == "\n" && lines[i - 1].end == "\r")
            lines[i].end = "\r";
    // The mark goes first, then each line with its end.
    QByteArray out = bom;
    for (const FileLine &line : lines)
        out += line.content + line.end;
    return out;
}

// Whether bytes saved from a text show its text once opened again. A file
// that ends with a line end shows no empty line after it, so a text ending
// with an empty line it had no line end for shows one line less.
bool readsBack(const std::string &bytes, const SetText &text) {
    // Example: typed "ra\n" shows "ra\n" with an empty last line that has no end. Saved as "ra\n"
    // it reopens as "ra", and "ra" plus "\n" equals what was shown, so it still counts as read
    // back.
    const std::string shown = text.shownText();
    const std::string again = SetText::fromBytes(bytes).shownText();
    return again == shown ||
           (again + "\n" == shown && text.lineEnd(text.lineCount() - 1) == LineEnd::None);
}

// Splits on LF alone, since shown text has no other line break. Each key must be below the line
// count. Replacing keeps the count, so line n of the result is line n of the file.
QByteArray shownWithReplaced(const SetText &text, const QMap<qsizetype, QByteArray> &replaced) {
    QList<QByteArray> lines = fromStd(text.shownText()).split('\n');
    for (auto it = replaced.begin(); it != replaced.end(); ++it)
        lines[it.key()] = it.value();
    return lines.join('\n');
}

// A mixed file: CR LF, LF and CR line ends, LF the most common, a
// Windows-1252 letter (0xE9) in line 3.
const QByteArray kMixed = "rOne.\r\n"
                          "rTwo.\n"
                          "wThr\xE9"
                          "e.\r"
                          "rFour.\n"
                          "wFive.\r\n"
                          "rSix.\n";

} // namespace

// QTest runs each private slot as one test.
class TestSetText : public QObject {
    Q_OBJECT

private slots:
    void unchangedFileSavesTheSameBytes_data();
    void unchangedFileSavesTheSameBytes();
    void projectFilesSaveTheSameBytes_data();
    void projectFilesSaveTheSameBytes();
    void anyBytesSaveTheSame();
    void shownText_data();
    void shownText();
    // Runs over the same project-file rows as projectFilesSaveTheSameBytes.
    void lineNumbersAreTheDrills_data() { projectFilesSaveTheSameBytes_data(); }
    void lineNumbersAreTheDrills();
    void editKeepsOtherLines_data();
    void editKeepsOtherLines();
    void editedLinesAlone_data();
    void editedLinesAlone();
    void revertingAnEditRestoresTheBytes();
    void mostCommonLineEnd_data();
    void mostCommonLineEnd();
    void readOnly_data();
    void readOnly();
    void typedInWindows1252_data();
    void typedInWindows1252();
    void unencodableListsWhereAndWhat();
    void nulTypedCannotBeSaved();
    void asciiFileTakesAnyCharacter();
    void textThatIsNotUtf8IsCleaned();
    void readBackDiffers();
    void byteOrderMarkDropped();
    void newSet();
};

// Columns: the file, the encoding detected, whether a byte-order mark was found, and the line
// count. For "mixed line ends" the lines end CR LF, LF, CR, LF, CR (empty line), CR, CR LF (empty
// line): 7. The final CR LF adds no eighth line.
void TestSetText::unchangedFileSavesTheSameBytes_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<TextEncoding>("encoding");
    QTest::addColumn<bool>("bom");
    QTest::addColumn<int>("lines");
    QByteArray cp1252High;
    for (int byte = 0x80; byte <= 0xFF; ++byte)
        cp1252High.append(static_cast<char>(byte));
    // The "|" separates the 5000 x's from the 200 y's, so the long lines look like the other rows'
    // question lines.
    const QByteArray longLine = "r" + QByteArray(5000, 'x') + "|" + QByteArray(200, 'y');

    QTest::newRow("ascii") << QByteArray("; set\nrIt's fine.|x\nwIts fine.|y\n")
                           << TextEncoding::Ascii << false << 3;
    QTest::newRow("utf-8") << QByteArray("rCaf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80|\xD0\xB4\n")
                           << TextEncoding::Utf8 << false << 1;
    QTest::newRow("utf-8, byte-order mark")
        << QByteArray("\xEF\xBB\xBFrCaf\xC3\xA9\nwx\n") << TextEncoding::Utf8 << true << 2;
    QTest::newRow("byte-order mark and ascii")
        << QByteArray("\xEF\xBB\xBFra\nwb") << TextEncoding::Utf8 << true << 2;
    QTest::newRow("byte-order mark alone")
        << QByteArray("\xEF\xBB\xBF") << TextEncoding::Utf8 << true << 1;
    QTest::newRow("windows-1252, every byte above 0x7F")
        << QByteArray("r" + cp1252High + "\nw" + cp1252High) << TextEncoding::Windows1252 << false
        << 2;
    QTest::newRow("windows-1252, the five undefined bytes")
        << QByteArray("r\x81\x8D\x8F\x90\x9D|\x81\n") << TextEncoding::Windows1252 << false << 1;
    // The leading bytes match the mark, but the lone E9 after them keeps the file from being
    // UTF-8. The expectations are Windows-1252 with no mark, so those bytes stay as text.
    QTest::newRow("windows-1252 beginning like a byte-order mark")
        << QByteArray("\xEF\xBB\xBFr\xE9\n") << TextEncoding::Windows1252 << false << 1;
    QTest::newRow("cr") << QByteArray("ra\rwb\r") << TextEncoding::Ascii << false << 2;
    QTest::newRow("lf") << QByteArray("ra\nwb\n") << TextEncoding::Ascii << false << 2;
    QTest::newRow("cr lf") << QByteArray("ra\r\nwb\r\n") << TextEncoding::Ascii << false << 2;
    QTest::newRow("mixed line ends")
        << QByteArray("ra\r\nwb\nrc\rwd\n\rre\r\r\n") << TextEncoding::Ascii << false << 7;
    QTest::newRow("last line without a line end")
        << QByteArray("ra\r\nwb") << TextEncoding::Ascii << false << 2;
    QTest::newRow("last line with a line end")
        << QByteArray("ra\r\nwb\r\n") << TextEncoding::Ascii << false << 2;
    // An empty file is ASCII with one empty line.
    QTest::newRow("empty") << QByteArray() << TextEncoding::Ascii << false << 1;
    QTest::newRow("one line end") << QByteArray("\n") << TextEncoding::Ascii << false << 1;
    // Ends LF, CR LF, CR, CR LF, LF: five lines, none after the final LF.
    QTest::newRow("only line ends")
        << QByteArray("\n\r\n\r\r\n\n") << TextEncoding::Ascii << false << 5;
    QTest::newRow("blank lines") << QByteArray("\n\nra\n   \n\t\nwb\n\n") << TextEncoding::Ascii
                                 << false << 7;
    QTest::newRow("tabs") << QByteArray("\tra\tb|\tc\t\nwd\t") << TextEncoding::Ascii << false << 2;
    QTest::newRow("line over 4096 bytes")
        << QByteArray(longLine + "\n" + longLine) << TextEncoding::Ascii << false << 2;
    QTest::newRow("line over 4096 bytes, windows-1252")
        << QByteArray(longLine + "\xE9\r\n") << TextEncoding::Windows1252 << false << 1;
    QTest::newRow("line over 4096 bytes, utf-8")
        << QByteArray(longLine + "\xC3\xA9\r") << TextEncoding::Utf8 << false << 1;
    QTest::newRow("controls and separators") << QByteArray("ra\x0B\x0C\x1B[31mb\xE2\x80\xA8"
                                                           "c\xC2\x85\n")
                                             << TextEncoding::Utf8 << false << 1;
}

// Checks the file opens editable with the expected encoding, mark, line count and nothing
// unencodable. It then checks the file saves its own bytes, before and after the editor gets back
// the text it showed.
void TestSetText::unchangedFileSavesTheSameBytes() {
    QFETCH(QByteArray, bytes);
    QFETCH(TextEncoding, encoding);
    QFETCH(bool, bom);
    QFETCH(int, lines);
    SetText text = SetText::fromBytes(toStd(bytes));
    // The read-only reason is passed as the failure message, so a failing row says why it was
    // locked.
    QVERIFY2(text.readOnlyReason().empty(), text.readOnlyReason().c_str());
    QCOMPARE(text.encoding(), encoding);
    QCOMPARE(text.byteOrderMark(), bom);
    QCOMPARE(text.lineCount(), std::size_t(lines));
    QVERIFY(text.unencodable().empty());
    QCOMPARE(fromStd(text.bytes()), bytes);
    // The editor hands back the text it was given.
    text.setShownText(text.shownText());
    QCOMPARE(fromStd(text.bytes()), bytes);
    // An ASCII or UTF-8 file is already UTF-8, so bytesAsUtf8 must match byte for byte.
    // Windows-1252 files change when converted and are skipped.
    if (encoding != TextEncoding::Windows1252)
        QCOMPARE(fromStd(text.bytesAsUtf8()), bytes);
}

void TestSetText::projectFilesSaveTheSameBytes_data() {
    QTest::addColumn<QString>("path");
    const QString root = QStringLiteral(KEST4_SOURCE_DIR) + "/";
    const QStringList files = projectFiles();
    // Fails if projectFiles finds few files, for example under a wrong root. Otherwise there would
    // be no rows and nothing would be checked.
    QVERIFY(files.size() >= 20);
    for (const QString &path : files)
        QTest::newRow(qPrintable(QString(path).remove(root))) << path;
}

void TestSetText::projectFilesSaveTheSameBytes() {
    QFETCH(QString, path);
    const QByteArray bytes = readFile(path);
    SetText text = SetText::fromBytes(toStd(bytes));
    // Only a file with a NUL in it (a fuzzer's seed) is read-only.
    QCOMPARE(text.readOnlyReason().empty(), !bytes.contains('\0'));
    // A read-only file must still save exactly the bytes it came from.
    QCOMPARE(fromStd(text.bytes()), bytes);
    text.setShownText(text.shownText());
    QCOMPARE(fromStd(text.bytes()), bytes);
}

// Bytes drawn from the pieces files are made of (line ends of each kind,
// UTF-8 letters, Windows-1252 bytes, cut sequences, byte-order marks, NUL):
// every mix saves as it came, also after one line is replaced, and reads
// back as shown after anything is typed.
void TestSetText::anyBytesSaveTheSame() {
    // Pieces can join into CR LF ("\r" then "\n") or a byte-order mark in mid-file, and cut
    // sequences can complete or break neighbouring ones, so one draw mixes encodings and line
    // ends.
    const QList<QByteArray> pieces = {"r",
                                      "w",
                                      "|",
                                      " ",
                                      "\t",
                                      ";",
                                      "\r",
                                      "\n",
                                      "\r\n",
                                      "\n\r",
                                      "ab",
                                      "\xC3\xA9",
                                      "\xE2\x82\xAC",
                                      "\xEF\xBB\xBF",
                                      "\x80",
                                      "\x81",
                                      "\x9D",
                                      "\xE9",
                                      "\xFF",
                                      "\xC3",
                                      "\xE2\x82",
                                      QByteArray(1, '\0'),
                                      "\xF0\x9F\x98\x80"};
    // The empty entry lets a draw type nothing; the line-break entries make typed text with any
    // break kind.
    const QList<QByteArray> typing = {
        "r",  "w",        "\n",           "\r\n",         "\r",       "",
        "\t", "\xC3\xA9", "\xE2\x82\xAC", "\xE2\x86\x92", "\xC2\x81", "\xC2\xA0"};
    // A fixed seed makes every run draw the same 3000 files, so a failure repeats.
    QRandomGenerator random(4);
    for (int round = 0; round < 3000; ++round) {
        QByteArray bytes;
        // From 0 to 11 pieces, so empty files are drawn too.
        const int count = static_cast<int>(random.bounded(12));
        for (int i = 0; i < count; ++i) {
            const auto k = static_cast<qsizetype>(random.bounded(static_cast<int>(pieces.size())));
            // NUL makes a file read-only: rare, so most files stay editable.
            if (pieces[k].startsWith('\0') && random.bounded(8) != 0)
                continue;
            bytes += pieces[k];
        }
        SetText text = SetText::fromBytes(toStd(bytes));
        QCOMPARE(fromStd(text.bytes()), bytes);
        text.setShownText(text.shownText());
        QCOMPARE(fromStd(text.bytes()), bytes);
        // A read-only text ignores setShownText, as the readOnly test shows, so the edit checks
        // below would prove nothing for it.
        if (!text.readOnlyReason().empty())
            continue;
        // lineCount is at least 1, even for an empty file, so bounded gets a positive range.
        const auto line =
            static_cast<qsizetype>(random.bounded(static_cast<int>(text.lineCount())));
        const QMap<qsizetype, QByteArray> replaced{{line, "rNew"}};
        text.setShownText(toStd(shownWithReplaced(text, replaced)));
        // The expected bytes come from the helper's own split of the original bytes, not from
        // SetText.
        QCOMPARE(fromStd(text.bytes()), expectedAfterReplacing(bytes, text, replaced));

        // Whatever is typed reads back as shown once saved: as UTF-8 always,
        // in the file's encoding when it holds every character.
        QByteArray typed;
        // Up to 11 typed pieces, none at all when the draw is 0.
        for (int i = static_cast<int>(random.bounded(12)); i > 0; --i)
            typed +=
                typing[static_cast<qsizetype>(random.bounded(static_cast<int>(typing.size())))];
        text.setShownText(toStd(typed));
        // The typed bytes in hex are the failure message, so the failing input can be rebuilt.
        QVERIFY2(readsBack(text.bytesAsUtf8(), text), typed.toHex().constData());
        // Saving in the file's own encoding is checked only when every character fits and
        // readBackDiffers says a reopen would show the same text. An unencodable text saves as
        // empty bytes.
        if (text.unencodable().empty() && !text.readBackDiffers())
            QVERIFY2(readsBack(text.bytes(), text), typed.toHex().constData());
    }
}

// Windows-1252 bytes show as their Unicode characters, an undefined byte such as 0x81 as U+0081,
// and the mark is kept out of the text. LF then CR is two breaks, unlike CR LF, which is one.
void TestSetText::shownText_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");
    QTest::newRow("windows-1252 letters and signs")
        << QByteArray("r\x80 \x93q\x94 caf\xE9 \xA0|\x81")
        << QString::fromUtf8("r€ “q” café \u00A0|\u0081");
    QTest::newRow("utf-8 as it is") << QByteArray("rCaf\xC3\xA9\n") << QString::fromUtf8("rCafé");
    QTest::newRow("byte-order mark kept aside")
        << QByteArray("\xEF\xBB\xBFra\nwb\n") << QString("ra\nwb");
    QTest::newRow("every line end as one line break")
        << QByteArray("a\r\nb\rc\nd") << QString("a\nb\nc\nd");
    QTest::newRow("a final line end shows no line more") << QByteArray("a\nb\n") << QString("a\nb");
    QTest::newRow("blank last line") << QByteArray("a\n\n") << QString("a\n");
    QTest::newRow("lf then cr: two line ends") << QByteArray("a\n\rb") << QString("a\n\nb");
}

// The line count is one more than the shown LFs: "a\nb\n" shows "a\nb", 2 lines.
void TestSetText::shownText() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    const SetText text = SetText::fromBytes(toStd(bytes));
    QCOMPARE(QString::fromStdString(text.shownText()), shown);
    QCOMPARE(text.lineCount(), std::size_t(shown.count('\n') + 1));
}

// Line n of the editor is what the drill and the checker call line n of the
// file.
void TestSetText::lineNumbersAreTheDrills() {
    QFETCH(QString, path);
    const QByteArray bytes = readFile(path);
    const SetText text = SetText::fromBytes(toStd(bytes));
    const QList<QByteArray> shown = fromStd(text.shownText()).split('\n');

    // Collects each line the builder reports, by its 1-based file line, skipping events whose
    // cutBytes is not zero.
    struct Lines : LineObserver {
        QMap<std::uint64_t, QByteArray> texts;
        void line(const FileLineEvent &event) override {
            if (event.cutBytes == 0)
                texts[event.fileLine] =
                    QByteArray(event.text.data(), static_cast<qsizetype>(event.text.size()));
        }
    } lines;
    PhraseListBuilder builder(&lines, Keep::Nothing);
    builder.feed(toStd(bytes));
    builder.finish();
    QVERIFY(!lines.texts.isEmpty());
    for (auto it = lines.texts.begin(); it != lines.texts.end(); ++it) {
        // The drill's raw line, shown through displayText in the file's encoding, must match the
        // editor's line.
        QByteArray expected = fromStd(displayText(toStd(it.value()), text.encoding()));
        if (it.key() == 1 && text.byteOrderMark())
            expected.remove(0, 3);
        // Keys are 1-based, so a key up to the shown line count stays in range after the minus one
        // below.
        QVERIFY(it.key() <= std::uint64_t(shown.size()));
        const QByteArray &line = shown[qsizetype(it.key() - 1)];
        // The drill reads a line only up to a NUL.
        if (line.contains("\u2400"))
            QVERIFY(line.startsWith(expected + "\u2400"));
        else
            QCOMPARE(line, expected);
    }
}

// The edited column is shown text (UTF-8, LF breaks); saved is the bytes expected. Literals break
// after a hex escape followed by a letter a to f, as in "wThr\xE9" "e.", because a hex escape
// takes every hex digit after it.
void TestSetText::editKeepsOtherLines_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("edited");
    QTest::addColumn<QByteArray>("saved");
    const QByteArray m = kMixed;
    // The edited line keeps its own end: rOne! still ends CR LF.
    QTest::newRow("first line") << m
                                << QByteArray("rOne!\nrTwo.\nwThr\xC3\xA9"
                                              "e.\nrFour.\nwFive.\nrSix.")
                                << QByteArray("rOne!\r\nrTwo.\nwThr\xE9"
                                              "e.\rrFour.\nwFive.\r\nrSix.\n");
    QTest::newRow("middle line") << m
                                 << QByteArray("rOne.\nrTwo.\nwThr\xC3\xA9"
                                               "e!\nrFour.\nwFive.\nrSix.")
                                 << QByteArray("rOne.\r\nrTwo.\nwThr\xE9"
                                               "e!\rrFour.\nwFive.\r\nrSix.\n");
    QTest::newRow("last line") << m
                               << QByteArray("rOne.\nrTwo.\nwThr\xC3\xA9"
                                             "e.\nrFour.\nwFive.\nrSix!")
                               << QByteArray("rOne.\r\nrTwo.\nwThr\xE9"
                                             "e.\rrFour.\nwFive.\r\nrSix!\n");
    QTest::newRow("two lines far apart") << m
                                         << QByteArray("rOne!\nrTwo.\nwThr\xC3\xA9"
                                                       "e.\nrFour.\nwFive!\nrSix.")
                                         << QByteArray("rOne!\r\nrTwo.\nwThr\xE9"
                                                       "e.\rrFour.\nwFive!\r\nrSix.\n");
    QTest::newRow("first and last line") << m
                                         << QByteArray("rOne!\nrTwo.\nwThr\xC3\xA9"
                                                       "e.\nrFour.\nwFive.\nrSix!")
                                         << QByteArray("rOne!\r\nrTwo.\nwThr\xE9"
                                                       "e.\rrFour.\nwFive.\r\nrSix!\n");
    // A new line takes the most common end, LF here; every other line keeps its own.
    QTest::newRow("a line inserted") << m
                                     << QByteArray("rOne.\nrTwo.\nrNew.\nwThr\xC3\xA9"
                                                   "e.\nrFour.\nwFive.\nrSix.")
                                     << QByteArray("rOne.\r\nrTwo.\nrNew.\nwThr\xE9"
                                                   "e.\rrFour.\nwFive.\r\nrSix.\n");
    // rZero and rSeven both get LF. The file ended with a line end, so the new last line gets one
    // too.
    QTest::newRow("lines inserted at both ends")
        << m
        << QByteArray("rZero.\nrOne.\nrTwo.\nwThr\xC3\xA9"
                      "e.\nrFour.\nwFive.\nrSix.\nrSeven.")
        << QByteArray("rZero.\nrOne.\r\nrTwo.\nwThr\xE9"
                      "e.\rrFour.\nwFive.\r\nrSix.\nrSeven.\n");
    QTest::newRow("a line edited and a line added after it")
        << m
        << QByteArray("rOne!\nrNew.\nrTwo.\nwThr\xC3\xA9"
                      "e.\nrFour.\nwFive.\nrSix.")
        << QByteArray("rOne!\r\nrNew.\nrTwo.\nwThr\xE9"
                      "e.\rrFour.\nwFive.\r\nrSix.\n");
    // wThré. is removed, and the edited rFour! is saved with the lone CR that wThré. had.
    QTest::newRow("two lines edited, one removed between")
        << m << QByteArray("rOne.\nrTwo!\nrFour!\nwFive.\nrSix.")
        << QByteArray("rOne.\r\nrTwo!\nrFour!\rwFive.\r\nrSix.\n");
    QTest::newRow("a line removed") << m << QByteArray("rOne.\nrTwo.\nrFour.\nwFive.\nrSix.")
                                    << QByteArray("rOne.\r\nrTwo.\nrFour.\nwFive.\r\nrSix.\n");
    // Moved lines take their own ends with them: wThré. still ends in a lone CR at its new place.
    QTest::newRow("lines moved") << m
                                 << QByteArray("rFour.\nwFive.\nrOne.\nrTwo.\nwThr\xC3\xA9"
                                               "e.\nrSix.")
                                 << QByteArray("rFour.\nwFive.\nrOne.\r\nrTwo.\nwThr\xE9"
                                               "e.\rrSix.\n");
    // The typed euro sign is stored as byte 0x80 in this Windows-1252 file.
    QTest::newRow("a typed euro sign") << m
                                       << QByteArray("rOne.\nrTwo.\nwThr\xC3\xA9"
                                                     "e.\nrFour \xE2\x82\xAC.\nwFive.\nrSix.")
                                       << QByteArray("rOne.\r\nrTwo.\nwThr\xE9"
                                                     "e.\rrFour \x80.\nwFive.\r\nrSix.\n");
    // A CR LF in the edited text is one line break, so nothing changes and the original bytes come
    // back.
    QTest::newRow("a line ended with a break the editor took as \\r\\n")
        << m
        << QByteArray("rOne.\r\nrTwo.\nwThr\xC3\xA9"
                      "e.\nrFour.\nwFive.\nrSix.")
        << m;

    // No final line end: the last line stays without one, also when lines
    // come after it or it is removed; CR LF is the most common (it comes
    // first of those tied).
    const QByteArray open = "ra\r\nwb\nrc";
    // CR LF and LF are tied at one each; CR LF comes first, so rc gets CR LF and the new last
    // line, wd, gets none.
    QTest::newRow("no final line end, line appended")
        << open << QByteArray("ra\nwb\nrc\nwd") << QByteArray("ra\r\nwb\nrc\r\nwd");
    QTest::newRow("no final line end, last line edited")
        << open << QByteArray("ra\nwb\nrC") << QByteArray("ra\r\nwb\nrC");
    QTest::newRow("no final line end, last line removed")
        << open << QByteArray("ra\nwb") << QByteArray("ra\r\nwb");
    // wb is emptied. Saved with its LF after ra's lone CR, the two would read as one CR LF and
    // lose a line, so the empty line ends in CR: "ra\r\rrc\n".
    QTest::newRow("a line emptied after a line ending in a lone CR")
        << QByteArray("ra\rwb\nrc\n") << QByteArray("ra\n\nrc") << QByteArray("ra\r\rrc\n");
    QTest::newRow("empty lines typed after a line ending in a lone CR")
        << QByteArray("ra\rwb\nrc\nwd\n") << QByteArray("ra\n\n\nwb\nrc\nwd")
        << QByteArray("ra\r\r\rwb\nrc\nwd\n");
    // The typed break gives rc a CR LF and leaves an empty last line with no end.
    QTest::newRow("no final line end, a line break typed at the end")
        << open << QByteArray("ra\nwb\nrc\n") << QByteArray("ra\r\nwb\nrc\r\n");
    QTest::newRow("no final line end, everything removed") << open << QByteArray() << QByteArray();
    // The one empty line left keeps a final CR LF, because the file ended with a line end.
    QTest::newRow("final line end, everything removed")
        << QByteArray("ra\r\nwb\n") << QByteArray() << QByteArray("\r\n");
    // Every line end is a lone CR, so the edited line keeps CR and the file stays all CR.
    QTest::newRow("lone cr file, middle edited")
        << QByteArray("ra\rwb\rrc") << QByteArray("ra\nwB\nrc") << QByteArray("ra\rwB\rrc");
    // The appended rc gets CR LF, the most common end, and a final end because the file had one.
    QTest::newRow("a line appended after a final line end")
        << QByteArray("ra\r\nwb\r\n") << QByteArray("ra\nwb\nrc")
        << QByteArray("ra\r\nwb\r\nrc\r\n");
    QTest::newRow("byte-order mark kept through an edit of line 1")
        << QByteArray("\xEF\xBB\xBFrCaf\xC3\xA9\nwb\n") << QByteArray("rTea\nwb")
        << QByteArray("\xEF\xBB\xBFrTea\nwb\n");
}

void TestSetText::editKeepsOtherLines() {
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, edited);
    QFETCH(QByteArray, saved);
    SetText text = SetText::fromBytes(toStd(bytes));
    text.setShownText(toStd(edited));
    QCOMPARE(fromStd(text.bytes()), saved);
}

// Every project file and the mixed one, with its first, middle or last line
// or two lines far apart replaced.
void TestSetText::editedLinesAlone_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QList<int>>("lines");
    const QString root = QStringLiteral(KEST4_SOURCE_DIR) + "/";
    QList<QPair<QString, QByteArray>> files{{"mixed", kMixed}};
    for (const QString &path : projectFiles())
        files.append({QString(path).remove(root), readFile(path)});
    for (const auto &[name, bytes] : files) {
        const SetText text = SetText::fromBytes(toStd(bytes));
        if (!text.readOnlyReason().empty())
            continue;
        const auto n = static_cast<int>(text.lineCount());
        QTest::addRow("%s: first", qPrintable(name)) << bytes << QList<int>{0};
        QTest::addRow("%s: middle", qPrintable(name)) << bytes << QList<int>{n / 2};
        QTest::addRow("%s: last", qPrintable(name)) << bytes << QList<int>{n - 1};
        if (n >= 5)
            QTest::addRow("%s: two far apart", qPrintable(name)) << bytes << QList<int>{1, n - 2};
    }
}

void TestSetText::editedLinesAlone() {
    QFETCH(QByteArray, bytes);
    QFETCH(QList<int>, lines);
    SetText text = SetText::fromBytes(toStd(bytes));
    QMap<qsizetype, QByteArray> replaced;
    // Each replacement names its line number, so no two replaced lines are equal.
    for (const int line : lines)
        replaced[line] = "rEdited " + QByteArray::number(line) + ".|Why.";
    text.setShownText(toStd(shownWithReplaced(text, replaced)));
    QCOMPARE(fromStd(text.bytes()), expectedAfterReplacing(bytes, text, replaced));
}

// The edit removes rTwo. and wFive.; setting the original text again must bring them back with
// their own ends, wFive. with CR LF, so the bytes equal kMixed.
void TestSetText::revertingAnEditRestoresTheBytes() {
    SetText text = SetText::fromBytes(toStd(kMixed));
    const std::string shown = text.shownText();
    text.setShownText("rOne.\nwThr\xC3\xA9"
                      "e.\nrFour.\nrSix.");
    text.setShownText(shown);
    QCOMPARE(fromStd(text.bytes()), kMixed);
}

// With no line end at all, LF is used. In the tie row, CR and LF are seen twice each and CR comes
// first, so CR wins.
void TestSetText::mostCommonLineEnd_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<LineEnd>("end");
    QTest::newRow("none: lf") << QByteArray("ra") << LineEnd::Lf;
    QTest::newRow("empty: lf") << QByteArray() << LineEnd::Lf;
    QTest::newRow("cr lf") << QByteArray("a\r\nb\nc\r\n") << LineEnd::CrLf;
    QTest::newRow("lone cr") << QByteArray("a\rb\rc\n") << LineEnd::Cr;
    QTest::newRow("tie: the first seen") << QByteArray("a\rb\nc\nd\r") << LineEnd::Cr;
}

// Appending "\nrNew\n" makes rNew the second-last line, since an empty line follows. Its end must
// be the most common one, for example a lone CR for "a\rb\rc\n".
void TestSetText::mostCommonLineEnd() {
    QFETCH(QByteArray, bytes);
    QFETCH(LineEnd, end);
    SetText text = SetText::fromBytes(toStd(bytes));
    QCOMPARE(text.mostCommonLineEnd(), end);
    text.setShownText(text.shownText() + "\nrNew\n");
    QCOMPARE(text.lineEnd(text.lineCount() - 2), end);
}

// The shown text marks each NUL with ␀ (U+2400). Limit 5 against the 6 bytes of "ra\nwb\n"
// triggers the size reason. The reason column is only a substring of the message.
void TestSetText::readOnly_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qulonglong>("limit");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("reason");
    QTest::newRow("NUL first") << QByteArray("\0ra\nwb\n", 7) << qulonglong(1000)
                               << QString::fromUtf8("␀ra\nwb") << "NUL byte on line 1";
    QTest::newRow("NUL on line 3") << QByteArray("ra\r\nwb\rr\xE9\0x\nwd", 14) << qulonglong(1000)
                                   << QString::fromUtf8("ra\nwb\nré␀x\nwd") << "NUL byte on line 3";
    QTest::newRow("over the size limit")
        << QByteArray("ra\nwb\n") << qulonglong(5) << QString("ra\nwb") << "larger than";
}

void TestSetText::readOnly() {
    QFETCH(QByteArray, bytes);
    QFETCH(qulonglong, limit);
    QFETCH(QString, shown);
    QFETCH(QString, reason);
    SetText text = SetText::fromBytes(toStd(bytes), limit);
    QVERIFY2(QString::fromStdString(text.readOnlyReason()).contains(reason),
             text.readOnlyReason().c_str());
    QCOMPARE(QString::fromStdString(text.shownText()), shown);
    text.setShownText("rSomething else");
    QCOMPARE(QString::fromStdString(text.shownText()), shown);
    QCOMPARE(fromStd(text.bytes()), bytes);
    QCOMPARE(fromStd(text.bytesAsUtf8()), bytes);
    // At the limit the file is editable.
    QVERIFY(SetText::fromBytes("ra\nwb\n", 6).readOnlyReason().empty());
}

void TestSetText::typedInWindows1252_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("stored"); // empty: cannot be stored
    QTest::newRow("euro sign") << QString::fromUtf8("€") << QByteArray("\x80");
    QTest::newRow("curly quotes") << QString::fromUtf8("“’") << QByteArray("\x93\x92");
    QTest::newRow("latin-1 letter") << QString::fromUtf8("ÿ") << QByteArray("\xFF");
    QTest::newRow("no-break space") << QString::fromUtf8("\u00A0") << QByteArray("\xA0");
    QTest::newRow("undefined byte's own character")
        << QString::fromUtf8("\u0081") << QByteArray("\x81");
    QTest::newRow("arrow") << QString::fromUtf8("→") << QByteArray();
    QTest::newRow("C1 control the code page replaced")
        << QString::fromUtf8("\u0080") << QByteArray();
    QTest::newRow("emoji") << QString::fromUtf8("😀") << QByteArray();
}

void TestSetText::typedInWindows1252() {
    QFETCH(QString, typed);
    QFETCH(QByteArray, stored);
    SetText text = SetText::fromBytes("rCaf\xE9\r\nwb\r\n");
    QCOMPARE(text.encoding(), TextEncoding::Windows1252);
    text.setShownText("rCaf\xC3\xA9\nwb " + typed.toStdString());
    if (stored.isEmpty()) {
        QCOMPARE(text.unencodable().size(), std::size_t(1));
        QCOMPARE(fromStd(text.bytes()), QByteArray());
    } else {
        QVERIFY(text.unencodable().empty());
        QCOMPARE(fromStd(text.bytes()), "rCaf\xE9\r\nwb " + stored + "\r\n");
    }
    // As UTF-8 everything is kept, and so are the line ends.
    QCOMPARE(fromStd(text.bytesAsUtf8()), "rCaf\xC3\xA9\r\nwb " + typed.toUtf8() + "\r\n");
}

void TestSetText::unencodableListsWhereAndWhat() {
    SetText text = SetText::fromBytes("r\x93quoted\x94\n");
    text.setShownText("r“quoted”\nwCafé → bar ≠ 😀 baz\n\nr→");
    const std::vector<SetText::Unencodable> found = text.unencodable();
    QCOMPARE(found.size(), std::size_t(4));
    const auto check = [&](std::size_t i, std::size_t line, std::size_t column, char32_t c) {
        QCOMPARE(found[i].line, line);
        QCOMPARE(found[i].column, column);
        QCOMPARE(found[i].character, c);
    };
    check(0, 2, 7, U'→');
    check(1, 2, 13, U'≠');
    check(2, 2, 15, U'😀');
    check(3, 4, 2, U'→');
    // Any unencodable character leaves bytes() empty.
    QCOMPARE(fromStd(text.bytes()), QByteArray());
}

// The drill reads no further than a NUL: no encoding can hold one.
void TestSetText::nulTypedCannotBeSaved() {
    // An ASCII, a UTF-8 and a Windows-1252 file: each refuses a typed NUL.
    for (const char *file : {"ra\nwb\n", "rCaf\xC3\xA9\nwb\n", "rCaf\xE9\nwb\n"}) {
        SetText text = SetText::fromBytes(file);
        text.setShownText(std::string("ra\nw", 4) + std::string(1, '\0') + "b");
        const auto found = text.unencodable();
        QCOMPARE(found.size(), std::size_t(1));
        QCOMPARE(found[0].line, std::size_t(2));
        QCOMPARE(found[0].column, std::size_t(2));
        QCOMPARE(found[0].character, U'\0');
        QCOMPARE(fromStd(text.bytes()), QByteArray());
    }
}

// An ASCII file has nothing to keep, so any character is taken and the save becomes UTF-8. The new
// text's last line still gets the CR LF the file used and ended with.
void TestSetText::asciiFileTakesAnyCharacter() {
    SetText text = SetText::fromBytes("ra\r\nwb\r\n");
    QCOMPARE(text.encoding(), TextEncoding::Ascii);
    text.setShownText("ra\nwb → é");
    QVERIFY(text.unencodable().empty());
    const std::string saved = text.bytes();
    QCOMPARE(fromStd(saved), QByteArray("ra\r\nwb \xE2\x86\x92 \xC3\xA9\r\n"));
    QCOMPARE(detectEncoding(saved), TextEncoding::Utf8);
}

// Text that is not valid UTF-8 is cleaned: each of the bytes FF and C3 becomes one EF BF BD
// sequence. The CR LF and lone CR typed become LF breaks, giving 4 lines.
void TestSetText::textThatIsNotUtf8IsCleaned() {
    SetText text = SetText::fromBytes("rCaf\xC3\xA9\nwb\n");
    text.setShownText("rCaf\xC3\xA9\nw\xFF\xC3\r\nrc\rwd");
    QCOMPARE(fromStd(text.shownText()),
             QByteArray("rCaf\xC3\xA9\nw\xEF\xBF\xBD\xEF\xBF\xBD\nrc\nwd"));
    QCOMPARE(text.lineCount(), std::size_t(4));
    QCOMPARE(detectEncoding(text.bytes()), TextEncoding::Utf8);
}

void TestSetText::readBackDiffers() {
    // "Ã©" in Windows-1252 is C3 A9, the UTF-8 of "é"; the lone E9 keeps the
    // file from being UTF-8.
    SetText text = SetText::fromBytes("rCaf\xC3\xA9\nwCaf\xE9\n");
    QCOMPARE(text.encoding(), TextEncoding::Windows1252);
    QVERIFY(!text.readBackDiffers());
    // Saved in Windows-1252, "Ã©" becomes C3 A9. Without the lone E9, now gone from wCafe, the
    // file would reopen as UTF-8 showing "é", so readBackDiffers is set. Saving as UTF-8 keeps
    // what was typed.
    text.setShownText("rCafÃ©\nwCafe");
    QVERIFY(text.readBackDiffers());
    QCOMPARE(SetText::fromBytes(text.bytesAsUtf8()).shownText(), std::string("rCafÃ©\nwCafe"));
    // With neither "Ã©" nor the lone E9, the saved file reopens as typed.
    text.setShownText("rCafe\nwCafe");
    QVERIFY(!text.readBackDiffers());
}

// After dropByteOrderMark, both ways of saving lose the three leading bytes and keep the rest,
// line ends included.
void TestSetText::byteOrderMarkDropped() {
    SetText text = SetText::fromBytes("\xEF\xBB\xBFrCaf\xC3\xA9\r\nwb\r\n");
    QVERIFY(text.byteOrderMark());
    text.dropByteOrderMark();
    QVERIFY(!text.byteOrderMark());
    QCOMPARE(fromStd(text.bytes()), QByteArray("rCaf\xC3\xA9\r\nwb\r\n"));
    QCOMPARE(fromStd(text.bytesAsUtf8()), QByteArray("rCaf\xC3\xA9\r\nwb\r\n"));
}

// A new set is editable UTF-8 with LF, begins with ';', ends with a line end, and the drill finds
// one right and one wrong phrase in it. A typed line with é is saved as UTF-8 and gets the final
// LF.
void TestSetText::newSet() {
    SetText text = SetText::newSet();
    QVERIFY(text.readOnlyReason().empty());
    QCOMPARE(text.encoding(), TextEncoding::Utf8);
    QCOMPARE(text.mostCommonLineEnd(), LineEnd::Lf);
    const std::string bytes = text.bytes();
    QVERIFY(bytes.starts_with(';'));
    QVERIFY(bytes.ends_with('\n'));
    // The drill plays it: a right and a wrong phrase.
    PhraseListBuilder builder;
    builder.feed(bytes);
    const PhraseList list = builder.finish();
    QCOMPARE(list.rightCount(), 1);
    QCOMPARE(list.wrongCount(), 1);
    text.setShownText(text.shownText() + "\nwTéa");
    QVERIFY(fromStd(text.bytes())
                .endsWith("\nwT\xC3\xA9"
                          "a\n"));
}

// Builds main without a QApplication. The moc include supplies the meta-object code the Q_OBJECT
// class in this .cpp needs.
QTEST_APPLESS_MAIN(TestSetText)
#include "tst_settext.moc"
