#include "PhraseLabel.h"

#include <QApplication>
#include <QHelpEvent>
#include <QImage>
#include <QPaintEngine>
#include <QScreen>
#include <QTest>
#include <QTextDocument>
#include <QToolTip>
#include <QWidget>

#include <algorithm>

namespace {

// Records what a widget draws as text: every run of glyphs with its box
// (advance by ascent and descent, in the widget's coordinates) and the
// characters it shows. Clipping is not applied, so text drawn past the
// widget's edge is seen where it lies.
class TextRecorder : public QPaintDevice {
public:
    struct Run {
        QRectF box;
        QString text;
    };
    explicit TextRecorder(QSize size) : size_(size), engine_(this) {}
    QPaintEngine *paintEngine() const override { return &engine_; }
    const QList<Run> &runs() const { return runs_; }

protected:
    int metric(PaintDeviceMetric metric) const override {
        switch (metric) {
        case PdmWidth:
            return size_.width();
        case PdmHeight:
            return size_.height();
        case PdmDepth:
            return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        default:
            return 0;
        }
    }

private:
    class Engine : public QPaintEngine {
    public:
        explicit Engine(TextRecorder *owner) : QPaintEngine(AllFeatures), owner_(owner) {}
        bool begin(QPaintDevice *) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState &state) override {
            if (state.state() & DirtyTransform)
                transform_ = state.transform();
        }
        void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
        void drawPath(const QPainterPath &) override {}
        void drawTextItem(const QPointF &p, const QTextItem &item) override {
            const QRectF box(p.x(), p.y() - item.ascent(), item.width(),
                             item.ascent() + item.descent());
            owner_->runs_.push_back({transform_.mapRect(box), item.text()});
        }
        Type type() const override { return User; }

    private:
        TextRecorder *owner_;
        QTransform transform_;
    };

    QSize size_;
    mutable Engine engine_;
    QList<Run> runs_;
};

// The characters of `text` that leave ink, in order of their codes: what
// must be drawn, wherever the lines break.
QString inked(const QString &text) {
    QString out;
    for (QChar c : text)
        if (!c.isSpace() && c.category() != QChar::Other_Control &&
            c.category() != QChar::Other_Format)
            out += c;
    std::sort(out.begin(), out.end());
    return out;
}

QString words(int length) {
    const QString sentence = QStringLiteral("The committee has agreed that every member will bring "
                                            "their own lunch to the meeting on Thursday. ");
    return sentence.repeated(length / int(sentence.size()) + 1).left(length).trimmed();
}

// Columns pasted from a spreadsheet: `count` cells, tab-separated.
QString cells(int count) {
    QStringList out;
    for (int i = 0; i < count; ++i)
        out << QStringLiteral("cell%1").arg(i);
    return out.join(QLatin1Char('\t'));
}

const QString kHebrew = QString::fromUtf8("\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD ");
const QString kArabic =
    QString::fromUtf8("\u0645\u0631\u062D\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645 ");

// A phrase slot as the window makes it and shows it: at its place on a
// surface of the window's size, in the palette's base colour as the
// window's surface is.
struct Slot {
    Slot() : label(kest4::makePhraseLabel(&surface)) {
        QPalette palette = surface.palette();
        palette.setColor(QPalette::Window, QApplication::palette().color(QPalette::Base));
        surface.setPalette(palette);
        surface.resize(731, 549);
        label->move(57, 195);
    }
    bool show() {
        surface.show();
        return QTest::qWaitForWindowExposed(&surface);
    }
    QWidget surface;
    kest4::PhraseLabel *label;
};

// The tooltip on show, or null.
QLabel *shownToolTip() {
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->inherits("QTipLabel") && w->isVisible())
            return qobject_cast<QLabel *>(w);
    return nullptr;
}

} // namespace

class TestPhraseLabel : public QObject {
    Q_OBJECT

private slots:
    void shownWholeOrCut_data();
    void shownWholeOrCut();
    void ordinaryPhrasesLookAsALabelDrawsThem_data();
    void ordinaryPhrasesLookAsALabelDrawsThem();
    void toolTipShowsThePhraseAsWritten_data();
    void toolTipShowsThePhraseAsWritten();
};

void TestPhraseLabel::shownWholeOrCut_data() {
    QTest::addColumn<QString>("phrase");
    QTest::newRow("empty") << QString();
    QTest::newRow("English, one line") << words(40);
    QTest::newRow("English, three lines, smaller") << words(300);
    QTest::newRow("English, cut") << words(1000);
    QTest::newRow("one word of 300 letters") << QString(300, 'x');
    QTest::newRow("one word of 1000 letters") << QString(1000, 'x');
    QTest::newRow("10 tab-separated cells") << cells(10);
    QTest::newRow("24 tab-separated cells") << cells(24);
    QTest::newRow("40 tab-separated cells") << cells(40);
    QTest::newRow("tabs in a row") << "a" + QString(60, '\t') + "b";
    QTest::newRow("Hebrew then English") << kHebrew + words(300);
    QTest::newRow("Arabic then English") << kArabic + words(200);
    QTest::newRow("Arabic then English, cut") << kArabic + words(1000);
    QTest::newRow("Arabic then tab-separated cells") << kArabic + cells(30);
    QTest::newRow("Hebrew word too long for a line") << kHebrew + QString(200, QChar(0x05D0));
    QTest::newRow("Arabic, cut") << kArabic.repeated(60);
    QTest::newRow("English then Hebrew") << words(250) + " " + kHebrew.repeated(4);
    QTest::newRow("CJK, 40") << QString(40, QChar(0x6F22));
    QTest::newRow("CJK, 200") << QString(200, QChar(0x6F22));
    QTest::newRow("capitals, 300") << QString(300, 'W');
    QTest::newRow("letter with 300 combining marks") << "e" + QString(300, QChar(0x0301)) + " x";
    QTest::newRow("decomposed accents")
        << QString::fromUtf8("cafe\u0301 ").repeated(40) + QString(3, QChar(0x0323));
    QTest::newRow("control characters")
        << (QString::fromUtf8("a\u0001b\u0007c\u001Bd\u007Fe\u0085f\u009Cg ")).repeated(20);
    QTest::newRow("line and paragraph separators") << QString::fromUtf8(
        "first\u2028second\u2029third\u2028\u2028fourth\u000Bfifth\u000Csixth");
    QTest::newRow("separators past the lines of the slot")
        << QString::fromUtf8("one\u2028two\u2028three\u2028four\u2028five");
    QTest::newRow("carriage return and line feed") << "first\rsecond\nthird";
    QTest::newRow("line feed before a word too long for a line")
        << words(100) + "\n" + QString(200, 'x');
    QTest::newRow("no-break spaces") << QString::fromUtf8("a\u00A0b\u00A0c ").repeated(60);
    QTest::newRow("direction overrides") << QString::fromUtf8("\u202Eabc def\u202C ").repeated(30);
    QTest::newRow("markup") << QString("<i>not italic</i> <!-- not hidden --> & <b>").repeated(4);
}

// Whatever a phrase holds, it is shown whole (at any size from the layout's
// down to the floor, the text the phrase itself, save for line breaks put in
// a word) or cut (at the floor, ending in an ellipsis, the whole phrase in
// the tooltip and accessible description). Either way every character of the
// text shown is drawn, and all of it inside the label.
void TestPhraseLabel::shownWholeOrCut() {
    QFETCH(QString, phrase);
    Slot s;
    kest4::PhraseLabel *label = s.label;
    label->setPhrase(phrase);
    QCOMPARE(label->size(), QSize(620, 48));
    const int pixels = label->font().pixelSize();
    if (label->toolTip().isEmpty()) {
        QVERIFY2(pixels <= 21 && pixels >= kest4::kPhraseFloorPixels,
                 qPrintable(QString::number(pixels)));
        QCOMPARE(QString(label->text()).remove('\n'), QString(phrase).remove('\n'));
        QVERIFY(label->accessibleDescription().isEmpty());
    } else {
        QCOMPARE(pixels, kest4::kPhraseFloorPixels);
        QVERIFY2(label->text().endsWith(QChar(0x2026)), qPrintable(label->text()));
        QCOMPARE(label->toolTip(), phrase);
        QCOMPARE(label->accessibleDescription(), phrase);
    }

    TextRecorder recorder(label->size());
    label->render(&recorder);
    const QRectF area = label->contentsRect();
    QString drawn;
    for (const auto &run : recorder.runs()) {
        drawn += run.text;
        const QString where = run.text + " at " + QString::number(run.box.left()) + "," +
                              QString::number(run.box.top()) + " to " +
                              QString::number(run.box.right()) + "," +
                              QString::number(run.box.bottom());
        // Advances are fractional; the last row of the lowest line may be
        // one pixel past the label (it holds no ink of the font).
        QVERIFY2(run.box.left() >= area.left() - 0.01, qPrintable(where));
        QVERIFY2(run.box.right() <= area.left() + area.width() + 0.01, qPrintable(where));
        QVERIFY2(run.box.top() >= area.top() - 0.01, qPrintable(where));
        QVERIFY2(run.box.bottom() <= area.top() + area.height() + kest4::kPhraseOverhang + 0.01,
                 qPrintable(where));
    }
    QCOMPARE(inked(drawn), inked(label->text()));
}

void TestPhraseLabel::ordinaryPhrasesLookAsALabelDrawsThem_data() {
    QTest::addColumn<QString>("phrase");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("one line") << words(40) << true;
    QTest::newRow("two lines") << words(95) << true;
    QTest::newRow("smaller") << words(300) << true;
    QTest::newRow("cut") << words(1000) << true;
    QTest::newRow("Hebrew") << kHebrew.repeated(5) << true;
    QTest::newRow("disabled, during a load") << words(95) << false;
}

// A phrase with no tabs that reads left to right looks exactly as a plain
// QLabel of the slot's settings draws the text the slot shows.
void TestPhraseLabel::ordinaryPhrasesLookAsALabelDrawsThem() {
    QFETCH(QString, phrase);
    QFETCH(bool, enabled);
    Slot s;
    kest4::PhraseLabel *label = s.label;
    label->setPhrase(phrase);
    QLabel plain(label->parentWidget());
    plain.setTextFormat(Qt::PlainText);
    plain.setWordWrap(true);
    plain.setAlignment(label->alignment());
    plain.setAutoFillBackground(true);
    plain.setFont(label->font());
    plain.setPalette(label->palette());
    plain.resize(label->size());
    plain.setText(label->text());
    label->setEnabled(enabled);
    plain.setEnabled(enabled);
    QImage drawn(label->size(), QImage::Format_ARGB32);
    QImage expected(label->size(), QImage::Format_ARGB32);
    label->render(&drawn);
    plain.render(&expected);
    QVERIFY(drawn == expected);
}

void TestPhraseLabel::toolTipShowsThePhraseAsWritten_data() {
    QTest::addColumn<QString>("phrase");
    QTest::newRow("markup") << QString("<i>not italic</i> & <b>not bold</b> ").repeated(30);
    QTest::newRow("a comment's start")
        << words(900) + " <!-- the fault may be here: everything after this is shown";
    QTest::newRow("a tag's start") << "<p " + words(1000);
    QTest::newRow("one word of 1000 letters") << QString(1000, 'x');
    QTest::newRow("one word of 3000 letters") << QString(3000, 'w');
    QTest::newRow("spaces and tabs kept") << ("a    b\t\tc  " + words(60)).repeated(14);
    QTest::newRow("no-break spaces") << QString::fromUtf8("a\u00A0b\u00A0c ").repeated(300);
    QTest::newRow("Arabic then English") << kArabic + words(1000);
    QTest::newRow("4000 characters") << words(4000);
}

// A cut phrase's tooltip shows the phrase as written, markup and spaces
// included, in lines no wider than the screen.
void TestPhraseLabel::toolTipShowsThePhraseAsWritten() {
    QFETCH(QString, phrase);
    Slot s;
    QVERIFY(s.show());
    kest4::PhraseLabel *label = s.label;
    label->setPhrase(phrase);
    QVERIFY(!label->toolTip().isEmpty());
    const QPoint at(20, 20);
    QHelpEvent hover(QEvent::ToolTip, at, label->mapToGlobal(at));
    QApplication::sendEvent(label, &hover);
    QLabel *tip = shownToolTip();
    QVERIFY(tip);
    QTextDocument shown;
    shown.setHtml(tip->text());
    const QString lineBreaks =
        QString(QChar(QChar::LineSeparator)) + QChar(QChar::ParagraphSeparator);
    QString text = shown.toRawText();
    text.removeIf([&](QChar c) { return lineBreaks.contains(c); });
    QCOMPARE(text, phrase);
    const QRect screen = tip->screen()->geometry();
    QVERIFY2(tip->width() <= screen.width(), qPrintable(QString::number(tip->width())));
    QVERIFY2(screen.contains(tip->geometry()), qPrintable(QStringLiteral("%1 %2 %3 %4")
                                                              .arg(tip->x())
                                                              .arg(tip->y())
                                                              .arg(tip->width())
                                                              .arg(tip->height())));
    QToolTip::hideText();
}

QTEST_MAIN(TestPhraseLabel)
#include "tst_phraselabel.moc"
