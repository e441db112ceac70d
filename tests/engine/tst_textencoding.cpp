/*
 * Checks how phrase-file bytes are classed as ASCII, UTF-8 or Windows-1252, and how they are
 * turned into display text. detectEncoding must agree with the incremental Utf8Validator however
 * the bytes are split between feed calls, and the validator records where the first invalid byte
 * is. utf8SequenceLength measures the valid UTF-8 sequence at the start of the bytes. The detector
 * is checked against that same rule. displayText converts bytes to UTF-8 by encoding; displayLine
 * additionally folds line-breaking characters into spaces. A PhraseList from cleanPhraseText
 * carries the encoding judged from its text up to a NUL, comment lines included.
 */
#include "PhraseList.h"
#include "TextEncoding.h"

#include <QTest>

using namespace kest4;

// This registers TextEncoding with the meta-type system so that QTest tables can hold it as a
// column type.
Q_DECLARE_METATYPE(kest4::TextEncoding)

namespace {
std::string_view view(const QByteArray &b) {
    return std::string_view(b.constData(), static_cast<std::size_t>(b.size()));
}
} // namespace

class TestTextEncoding : public QObject {
    Q_OBJECT

private slots:
    void detection_data();
    void detection();
    // This reuses the detection table, so every row is also checked with every possible split.
    void detectionIsTheSameInAnyPieces_data() { detection_data(); }
    void detectionIsTheSameInAnyPieces();
    void firstInvalidOffset();
    void displayLineKeepsToOneLine_data();
    void displayLineKeepsToOneLine();
    void sequenceLength_data();
    void sequenceLength();
    void display_data();
    void display();
    void listJudgesTheWholeTextBeforeNul();
};

void TestTextEncoding::detection_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<TextEncoding>("encoding");
    // Empty input counts as ASCII. A byte-order mark is itself valid UTF-8. Any sequence UTF-8
    // forbids (truncated, overlong, surrogate, above U+10FFFF or a stray continuation byte) makes
    // the whole text Windows-1252.
    QTest::newRow("empty") << QByteArray() << TextEncoding::Ascii;
    QTest::newRow("ascii") << QByteArray("rIt's fine.|x\n") << TextEncoding::Ascii;
    QTest::newRow("utf-8") << QByteArray("rcaf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80")
                           << TextEncoding::Utf8;
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBFra") << TextEncoding::Utf8;
    QTest::newRow("latin byte") << QByteArray("rcaf\xE9") << TextEncoding::Windows1252;
    QTest::newRow("smart quotes") << QByteArray("r\x93quoted\x94") << TextEncoding::Windows1252;
    QTest::newRow("cut-off sequence") << QByteArray("r\xE2\x82") << TextEncoding::Windows1252;
    QTest::newRow("overlong") << QByteArray("r\xC0\xAF") << TextEncoding::Windows1252;
    QTest::newRow("surrogate") << QByteArray("r\xED\xA0\x80") << TextEncoding::Windows1252;
    QTest::newRow("above U+10FFFF") << QByteArray("r\xF4\x90\x80\x80") << TextEncoding::Windows1252;
    QTest::newRow("stray continuation") << QByteArray("r\x80") << TextEncoding::Windows1252;
}

void TestTextEncoding::detection() {
    QFETCH(QByteArray, bytes);
    QFETCH(TextEncoding, encoding);
    QCOMPARE(detectEncoding(view(bytes)), encoding);
}

void TestTextEncoding::detectionIsTheSameInAnyPieces() {
    QFETCH(QByteArray, bytes);
    QFETCH(TextEncoding, encoding);
    // The cut runs from 0 to the full size, so one piece may be empty, and multi-byte sequences
    // get split between the two feeds. The validator must carry a half-read sequence over to the
    // next call.
    for (qsizetype cut = 0; cut <= bytes.size(); ++cut) {
        Utf8Validator v;
        v.feed(view(bytes.left(cut)));
        v.feed(view(bytes.mid(cut)));
        QCOMPARE(v.finish(), encoding);
    }
}

void TestTextEncoding::firstInvalidOffset() {
    Utf8Validator v;
    // Offsets count across feeds: a, b, C3 A9 and a space take 0 to 4, c and d take 5 and 6, and
    // E2 is at 7. The 82 after it is fine, but the next feed's "x" breaks the sequence, and the
    // offset of its lead byte is reported.
    v.feed("ab\xC3\xA9 cd\xE2\x82");
    v.feed("x ok");
    QCOMPARE(v.finish(), TextEncoding::Windows1252);
    QCOMPARE(v.firstInvalidOffset(), std::uint64_t{7});
}

void TestTextEncoding::display_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<TextEncoding>("encoding");
    QTest::addColumn<QString>("text");
    // These are standard Windows-1252 mappings: 0x80 to the euro sign, 0x93/0x94 to curly quotes
    // and 0x85 to an ellipsis.
    QTest::newRow("cp1252 euro and quotes")
        << QByteArray("\x80 \x93x\x94 \x85") << TextEncoding::Windows1252
        << QString::fromUtf8("\u20AC \u201Cx\u201D \u2026");
    QTest::newRow("cp1252 latin-1 range")
        << QByteArray("caf\xE9 \xFF\xA0") << TextEncoding::Windows1252
        << QString::fromUtf8("caf\u00E9 \u00FF\u00A0");
    // Bytes that Windows-1252 leaves undefined become the code points of the same number rather
    // than being dropped.
    QTest::newRow("cp1252 undefined bytes kept")
        << QByteArray("\x81\x8D\x8F\x90\x9D") << TextEncoding::Windows1252
        << QString(QChar(0x81)) + QChar(0x8D) + QChar(0x8F) + QChar(0x90) + QChar(0x9D);
    QTest::newRow("utf-8 passes") << QByteArray("caf\xC3\xA9") << TextEncoding::Utf8
                                  << QString::fromUtf8("caf\u00E9");
    // Text labelled UTF-8 can still end mid-sequence. Here each of the two leftover bytes becomes
    // one U+FFFD.
    QTest::newRow("utf-8 cut at the end")
        << QByteArray("ab\xE2\x82") << TextEncoding::Utf8 << QString::fromUtf8("ab\uFFFD\uFFFD");
    // Characters that are special in markup pass through unchanged.
    QTest::newRow("ascii") << QByteArray("a < b & c") << TextEncoding::Ascii
                           << QString("a < b & c");
}

void TestTextEncoding::display() {
    QFETCH(QByteArray, bytes);
    QFETCH(TextEncoding, encoding);
    QFETCH(QString, text);
    QCOMPARE(QString::fromStdString(displayText(view(bytes), encoding)), text);
}

void TestTextEncoding::listJudgesTheWholeTextBeforeNul() {
    // A Latin byte after the NUL is never read; one in a comment still counts.
    QCOMPARE(cleanPhraseText(std::string_view("ra\nwb\0\xE9", 7)).encoding(), TextEncoding::Ascii);
    // The Latin byte in the comment line makes the whole list Windows-1252. As a result, the valid
    // UTF-8 é in the first phrase line is shown as two Windows-1252 characters.
    const PhraseList list = cleanPhraseText(";caf\xE9\nrcaf\xC3\xA9");
    QCOMPARE(list.encoding(), TextEncoding::Windows1252);
    QCOMPARE(QString::fromStdString(displayText(list.line(0), list.encoding())),
             QString::fromUtf8("rcaf\u00C3\u00A9"));
}

void TestTextEncoding::displayLineKeepsToOneLine_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<TextEncoding>("encoding");
    QTest::addColumn<QString>("line");
    QTest::newRow("plain") << QByteArray("a b") << TextEncoding::Ascii << "a b";
    // U+2028 and U+2029 in UTF-8 text each become a single space.
    QTest::newRow("line separator") << QByteArray("a\xE2\x80\xA8"
                                                  "b")
                                    << TextEncoding::Utf8 << "a b";
    QTest::newRow("paragraph separator") << QByteArray("a\xE2\x80\xA9"
                                                       "b")
                                         << TextEncoding::Utf8 << "a b";
    // NEL (C2 85), and below it vertical tab and form feed, also become single spaces.
    QTest::newRow("NEL") << QByteArray("a\xC2\x85"
                                       "b")
                         << TextEncoding::Utf8 << "a b";
    QTest::newRow("vertical tab and form feed")
        << QByteArray("a\vb\fc") << TextEncoding::Ascii << "a b c";
    // Other characters that share the lead bytes E2 80 and C2, such as the ellipsis and the
    // no-break space, are kept.
    QTest::newRow("other characters of those leads stay")
        << QByteArray("\xE2\x80\xA6\xC2\xA0") << TextEncoding::Utf8
        << QString::fromUtf8("\u2026\u00A0");
    // Only in UTF-8 text does 0x85 mean NEL; in Windows-1252 it is an ellipsis.
    QTest::newRow("Windows-1252 0x85 is an ellipsis")
        << QByteArray("a\x85") << TextEncoding::Windows1252 << QString::fromUtf8("a\u2026");
    // A trailing separator still becomes a space rather than being trimmed.
    QTest::newRow("separator at the end")
        << QByteArray("a\xE2\x80\xA8") << TextEncoding::Utf8 << "a ";
}

void TestTextEncoding::displayLineKeepsToOneLine() {
    QFETCH(QByteArray, bytes);
    QFETCH(TextEncoding, encoding);
    QFETCH(QString, line);
    QCOMPARE(QString::fromStdString(displayLine(view(bytes), encoding)), line);
}

void TestTextEncoding::sequenceLength_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("length"); // 0: no valid sequence begins the bytes
    QTest::newRow("empty") << QByteArray() << 0;
    QTest::newRow("ASCII") << QByteArray("ab") << 1;
    QTest::newRow("two bytes") << QByteArray("\xC3\xA9x") << 2;
    QTest::newRow("three bytes") << QByteArray("\xE2\x82\xAC") << 3;
    QTest::newRow("four bytes") << QByteArray("\xF0\x9F\x98\x80") << 4;
    // F4 8F BF BF encodes U+10FFFF, the last valid code point. One step higher (F4 90) is
    // rejected.
    QTest::newRow("highest code point") << QByteArray("\xF4\x8F\xBF\xBF") << 4;
    QTest::newRow("overlong two") << QByteArray("\xC0\xAF") << 0;
    QTest::newRow("overlong three") << QByteArray("\xE0\x80\x80") << 0;
    QTest::newRow("overlong four") << QByteArray("\xF0\x80\x80\x80") << 0;
    QTest::newRow("surrogate") << QByteArray("\xED\xA0\x80") << 0;
    QTest::newRow("above U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << 0;
    // No valid UTF-8 sequence starts with F5 or above.
    QTest::newRow("lead F5") << QByteArray("\xF5\x80\x80\x80") << 0;
    QTest::newRow("stray continuation") << QByteArray("\x80") << 0;
    QTest::newRow("cut off") << QByteArray("\xE2\x82") << 0;
    // A sequence cut short by an ASCII byte is invalid even though more bytes follow.
    QTest::newRow("broken by ASCII") << QByteArray("\xE2\x82x") << 0;
}

void TestTextEncoding::sequenceLength() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, length);
    QCOMPARE(utf8SequenceLength(view(bytes)), std::size_t(length));
    // The validator follows the same rule.
    if (length > 0 && length == bytes.size())
        QVERIFY(detectEncoding(view(bytes)) != TextEncoding::Windows1252);
    if (length == 0 && !bytes.isEmpty())
        QCOMPARE(detectEncoding(view(bytes)), TextEncoding::Windows1252);
}

QTEST_APPLESS_MAIN(TestTextEncoding)
#include "tst_textencoding.moc"
