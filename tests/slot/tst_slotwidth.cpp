// kest4-check tells an author which phrases the window draws smaller and
// which it cuts, from a model of the phrase slot that needs no window. Here
// the model meets the real slot: each phrase goes into the phrase label as
// the window makes it and through the model, and both must give the same
// verdict; a phrase within a few pixels of an edge between two verdicts may
// be one step off.
#include "PhraseLabel.h"
#include "PhraseWidth.h"
#include "TextEncoding.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <fstream>
#include <memory>
#include <vector>

using namespace kest4;

Q_DECLARE_METATYPE(kest4::SlotFit)

namespace {

const char *name(SlotFit fit) {
    switch (fit) {
    case SlotFit::Whole:
        return "whole at the layout's size";
    case SlotFit::Smaller:
        return "smaller";
    case SlotFit::Cut:
        return "cut";
    }
    return "";
}

// A text of `length` characters (code points) cut from `sentence` said over
// and over, without blanks at its end.
QByteArray repeated(const QString &sentence, int length) {
    QString text;
    while (text.size() < length)
        text += sentence;
    return text.left(length).trimmed().toUtf8();
}

// The same for Windows-1252 text, one byte a character.
QByteArray repeatedBytes(const QByteArray &sentence, int length) {
    return sentence.repeated(length / static_cast<int>(sentence.size()) + 1).left(length).trimmed();
}

const QString kEnglish = QStringLiteral("The committee has agreed that every member will bring "
                                        "their own lunch to the meeting on Thursday. ");
const QString kCapitals = QStringLiteral("THE COMMITTEE HAS AGREED THAT EVERY MEMBER WILL BRING "
                                         "THEIR OWN LUNCH TO THE MEETING ON THURSDAY. ");
const QString kChinese = QStringLiteral("委员会同意每位成员星期四带自己的午饭来开会。");
const QString kRussian = QStringLiteral("Комитет согласился, что каждый участник принесёт свой "
                                        "обед на собрание в четверг. ");
const QString kArabic = QStringLiteral("وافقت اللجنة على أن يحضر كل عضو غداءه إلى الاجتماع يوم "
                                       "الخميس. ");
const QString kHebrewAndEnglish = QStringLiteral("שלום means peace, and the word שלום is also "
                                                 "a greeting. ");
const QByteArray kFrench("Le comit\xE9 a d\xE9"
                         "cid\xE9 que chaque membre apporte son "
                         "d\xE9jeuner \x96 \x93sans exception\x94. ");

class Slot {
public:
    Slot() : label_(makePhraseLabel(&canvas_)), layoutPixels_(label_->font().pixelSize()) {}
    // What the window's slot does with the phrase: its type size and
    // tooltip tell.
    SlotFit show(const QByteArray &bytes, TextEncoding encoding) {
        label_->setPhrase(QString::fromStdString(displayLine(bytes.toStdString(), encoding)));
        if (!label_->toolTip().isEmpty())
            return SlotFit::Cut;
        return label_->font().pixelSize() == layoutPixels_ ? SlotFit::Whole : SlotFit::Smaller;
    }

private:
    QWidget canvas_;
    PhraseLabel *label_;
    int layoutPixels_;
};

// The verdicts kest4-check's report gives the lines of a file, by line.
QMap<int, SlotFit> reportedVerdicts(const QString &path) {
    QProcess process;
    process.start(QStringLiteral(KEST4_CHECK_BINARY), {path});
    process.waitForFinished(120000);
    QMap<int, SlotFit> verdicts;
    static const QRegularExpression warning(":(\\d+): warning: the phrase (does not fit its slot|"
                                            "is too long for its slot)");
    const QStringList lines = QString::fromUtf8(process.readAllStandardOutput()).split('\n');
    for (const QString &line : lines)
        if (const auto m = warning.match(line); m.hasMatch())
            verdicts.insert(m.captured(1).toInt(), m.captured(2).startsWith(QLatin1String("does"))
                                                       ? SlotFit::Smaller
                                                       : SlotFit::Cut);
    return verdicts;
}

// The phrases, far from and near the edges between verdicts.
struct Row {
    const char *what;
    QByteArray phrase;
    SlotFit drawn;     // what the slot does
    bool edge = false; // within a few pixels of an edge between verdicts
    bool windows1252 = false;
};

std::vector<Row> rows() {
    std::vector<Row> all;
    const auto row = [&](const char *what, const QByteArray &phrase, SlotFit drawn,
                         bool edge = false, bool windows1252 = false) {
        all.push_back({what, phrase, drawn, edge, windows1252});
    };
    using enum SlotFit;

    row("English, one line", repeated(kEnglish, 60), Whole);
    row("English, two lines", repeated(kEnglish, 120), Whole);
    row("English, the longest of two lines", repeated(kEnglish, 139), Whole, true);
    row("English, just past two lines", repeated(kEnglish, 140), Smaller, true);
    row("English, drawn smaller", repeated(kEnglish, 250), Smaller);
    row("English, the longest drawn smaller", repeated(kEnglish, 369), Smaller, true);
    row("English, just past the smallest type", repeated(kEnglish, 370), Cut, true);
    row("English, cut", repeated(kEnglish, 700), Cut);
    row("English, the longest line read", repeated(kEnglish, 4000), Cut);
    row("one word of 60 letters", QByteArray(60, 'x'), Smaller);
    row("one word of 300 letters", QByteArray(300, 'x'), Smaller);
    row("one word of 1000 letters", QByteArray(1000, 'x'), Cut);

    row("capitals, one line", repeated(kCapitals, 40), Whole);
    row("capitals, drawn smaller", repeated(kCapitals, 150), Smaller);
    row("300 capitals", repeated(kCapitals, 300), Cut);

    row("Chinese, one line", repeated(kChinese, 20), Whole);
    row("Chinese, drawn smaller", repeated(kChinese, 100), Smaller);
    row("200 Chinese characters", repeated(kChinese, 200), Cut);

    row("Russian, one line", repeated(kRussian, 60), Whole);
    row("Russian, drawn smaller", repeated(kRussian, 250), Smaller);
    row("Russian, cut", repeated(kRussian, 700), Cut);

    row("Arabic, one line", repeated(kArabic, 40), Whole);
    row("Arabic, drawn smaller", repeated(kArabic, 200), Smaller);
    row("Arabic, cut", repeated(kArabic, 700), Cut);

    row("Hebrew and English, one line", repeated(kHebrewAndEnglish, 50), Whole);
    row("Hebrew and English, drawn smaller", repeated(kHebrewAndEnglish, 200), Smaller);
    row("Hebrew and English, cut", repeated(kHebrewAndEnglish, 700), Cut);

    row("a letter with 300 combining marks", "a" + QByteArray("\xCC\x81").repeated(300), Whole);
    // A mark comes from a taller font than the letters: two lines of it do
    // not fit the slot in its normal type.
    row("two lines with a composed accent", "Caf\xC3\xA9 " + repeated(kEnglish, 100), Whole);
    row("two lines with an accent typed as a mark", "Cafe\xCC\x81 " + repeated(kEnglish, 100),
        Smaller);
    row("accents as combining marks, drawn smaller",
        QByteArray("cafe\xCC\x81 nai\xCC\x88ve ").repeated(25).trimmed(), Smaller);

    // Tabs reach the next tab stop, every eight widths of "x".
    const QString cells = QStringLiteral("apple\tpear\tplum\tfig\tlime\t");
    row("tab-separated cells, one line", repeated(cells, 40), Whole);
    row("tab-separated cells, drawn smaller", repeated(cells, 150), Smaller);
    row("tab-separated cells, cut", repeated(cells, 400), Cut);
    row("tab-separated cells, drawn smaller for their tabs", repeated(cells, 100), Smaller);
    row("tab-separated cells, cut for their tabs", repeated(cells, 250), Cut);

    row("Windows-1252, one line", repeatedBytes(kFrench, 60), Whole, false, true);
    row("Windows-1252, drawn smaller", repeatedBytes(kFrench, 250), Smaller, false, true);
    row("Windows-1252, cut", repeatedBytes(kFrench, 700), Cut, false, true);
    // Bytes that would be one letter in UTF-8 are two here.
    row("Windows-1252, bytes that are one letter in UTF-8", QByteArray("\xC3\xA9").repeated(55),
        Smaller, false, true);
    // One long word: drawn smaller while it fits a line there, broken at the
    // layout's size once it is too long for that but fits two lines.
    row("Windows-1252, one word of 100 letters", QByteArray(100, '\xE9'), Smaller, false, true);
    row("Windows-1252, one word of 130 letters", QByteArray(130, '\xE9'), Whole, false, true);
    return all;
}

} // namespace

class TestSlotWidth : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void checkerSeesWhatTheSlotDraws_data();
    void checkerSeesWhatTheSlotDraws();
    void reportSaysWhatTheSlotDraws();

private:
    std::unique_ptr<Slot> slot_;
};

void TestSlotWidth::initTestCase() {
    slot_ = std::make_unique<Slot>();
}

void TestSlotWidth::checkerSeesWhatTheSlotDraws_data() {
    QTest::addColumn<QByteArray>("phrase");
    QTest::addColumn<bool>("windows1252");
    QTest::addColumn<SlotFit>("drawn");
    QTest::addColumn<bool>("edge");
    for (const Row &r : rows())
        QTest::newRow(r.what) << r.phrase << r.windows1252 << r.drawn << r.edge;
}

void TestSlotWidth::checkerSeesWhatTheSlotDraws() {
    QFETCH(QByteArray, phrase);
    QFETCH(bool, windows1252);
    QFETCH(SlotFit, drawn);
    QFETCH(bool, edge);
    const TextEncoding encoding = windows1252 ? TextEncoding::Windows1252 : TextEncoding::Utf8;
    const SlotFit shown = slot_->show(phrase, encoding);
    QVERIFY2(shown == drawn, name(shown));
    const SlotFit modelled = slotFit(phrase.toStdString(), encoding);
    const int apart = std::abs(static_cast<int>(modelled) - static_cast<int>(shown));
    QVERIFY2(apart <= (edge ? 1 : 0), qPrintable(QStringLiteral("the slot draws it %1, the checker "
                                                                "says %2")
                                                     .arg(name(shown), name(modelled))));
}

void TestSlotWidth::reportSaysWhatTheSlotDraws() {
    // Every phrase of the table in a question file, one file for each
    // encoding: the report tells of each what the slot does with it (near
    // an edge, what the checker's model says).
    QTemporaryDir dir;
    for (const bool windows1252 : {false, true}) {
        const QString path = dir.filePath(windows1252 ? "widths-1252.txt" : "widths-utf8.txt");
        std::ofstream file(path.toStdString(), std::ios::binary);
        std::vector<Row> written;
        for (const Row &r : rows())
            if (r.windows1252 == windows1252) {
                file << 'r' << r.phrase.toStdString() << "|a row of the table\n";
                written.push_back(r);
            }
        file << "wone|x\nwtwo|x\nwthree|x\n";
        file.close();
        const TextEncoding encoding = windows1252 ? TextEncoding::Windows1252 : TextEncoding::Utf8;
        const QMap<int, SlotFit> reported = reportedVerdicts(path);
        for (std::size_t i = 0; i < written.size(); ++i) {
            const Row &r = written[i];
            const SlotFit expected = r.edge ? slotFit(r.phrase.toStdString(), encoding) : r.drawn;
            const SlotFit said = reported.value(static_cast<int>(i) + 1, SlotFit::Whole);
            QVERIFY2(said == expected, qPrintable(QStringLiteral("%1: the report says %2, not %3")
                                                      .arg(r.what, name(said), name(expected))));
        }
    }
}

QTEST_MAIN(TestSlotWidth)
#include "tst_slotwidth.moc"
