// The phrase label: how a phrase is fitted into its slot and drawn there,
// and the slot as the drill's window makes it.
#include "PhraseLabel.h"

#include "Faces.h"

#include <QGuiApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QStyleOption>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <utility>

namespace kest4 {

void PhraseLabel::mousePressEvent(QMouseEvent *event) {
    QLabel::mousePressEvent(event);
    if (event->button() == Qt::LeftButton)
        pressed_ = true;
}

void PhraseLabel::mouseReleaseEvent(QMouseEvent *event) {
    QLabel::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    const bool pressed = std::exchange(pressed_, false);
    if (pressed && rect().contains(event->position().toPoint()))
        emit clicked();
}

namespace {

constexpr QChar kEllipsis(0x2026);

// The options a phrase is laid out with: in its own direction, each line
// against the side the phrase starts from, tabs every eight widths of "x"
// (where QLabel puts them), and lines broken between words, or inside a word
// only where `wrap` allows it.
QTextOption phraseOption(const QFont &font, Qt::LayoutDirection direction,
                         QTextOption::WrapMode wrap = QTextOption::WordWrap) {
    QTextOption option;
    option.setTextDirection(direction);
    option.setAlignment(Qt::AlignAbsolute |
                        (direction == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft));
    option.setWrapMode(wrap);
    option.setTabStopDistance(qRound(QFontMetricsF(font).horizontalAdvance(QLatin1Char('x')) * 8));
    return option;
}

// What the lines of a layout take: the widest line, and the height from the
// top of the first line to the bottom of the last.
struct Extent {
    qreal width = 0;
    qreal height = 0;
};

// Lays `layout` out in lines `width` wide, one under the other on whole
// pixels, the font's leading apart (as QLabel places them), and stops after
// the first line that reaches below `depth`: what lies below is not seen.
Extent layOut(QTextLayout &layout, int width, qreal depth) {
    const qreal leading = QFontMetricsF(layout.font()).leading();
    Extent extent;
    extent.height = -leading;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        const qreal top = std::ceil(extent.height + leading);
        line.setPosition(QPointF(0, top));
        extent.height = top + line.ascent() + line.descent();
        extent.width = std::max(extent.width, line.naturalTextWidth());
        if (extent.height > depth)
            break;
    }
    layout.endLayout();
    return extent;
}

// The text as the label lays it out, character for character: a line break
// it holds starts a new line.
QString withLineSeparators(QString text) {
    return text.replace(QLatin1Char('\n'), QChar(QChar::LineSeparator));
}

// The positions in `text` where a grapheme ends, in order, 0 first.
QList<qsizetype> graphemeEnds(const QString &text) {
    QList<qsizetype> ends{0};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype at = finder.toNextBoundary(); at > 0; at = finder.toNextBoundary())
        ends << at;
    return ends;
}

// The lines `text` takes in `font` in lines `width` wide, each as it is
// written, spaces included; a word longer than a line is broken.
QStringList linesOf(const QString &text, const QFont &font, int width) {
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        lines << text.mid(line.textStart(), line.textLength());
    }
    layout.endLayout();
    return lines;
}

// Tooltip text that shows `lines` exactly as written: not read as markup,
// every space kept, and broken only between the lines (a tooltip's own
// wrapping breaks no word).
QString plainToolTip(const QStringList &lines) {
    QStringList escaped;
    for (const QString &line : lines)
        escaped << line.toHtmlEscaped();
    return QStringLiteral("<p style=\"white-space:pre\">") + escaped.join(QLatin1String("<br>")) +
           QStringLiteral("</p>");
}

} // namespace

bool PhraseLabel::fits(const QFont &font, const QString &text) const {
    // Measured with the layout the label draws. The layout gives two lines of
    // its phrase font one pixel less than their full height, the lowest row
    // of the last line's descent, which no letter of the font reaches; such
    // text has always been shown whole.
    const QRect area = contentsRect();
    const int depth = area.height() + kPhraseOverhang;
    QTextLayout layout(withLineSeparators(text), font, this);
    layout.setTextOption(phraseOption(font, direction_));
    const Extent extent = layOut(layout, area.width(), depth);
    return extent.width <= area.width() && std::ceil(extent.height) <= depth;
}

QString PhraseLabel::brokenWords(const QFont &font, const QString &text) const {
    // A line break goes in only where a line ends inside a word: wherever
    // else a line ends, the label breaks it by itself.
    const QRect area = contentsRect();
    QTextLayout layout(withLineSeparators(text), font, this);
    layout.setTextOption(phraseOption(font, direction_, QTextOption::WrapAtWordBoundaryOrAnywhere));
    layOut(layout, area.width(), area.height() + kPhraseOverhang);
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
    QString broken;
    qsizetype from = 0;
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        const qsizetype end = line.textStart() + line.textLength();
        breaks.setPosition(end);
        if (end < text.size() && !breaks.isAtBoundary()) {
            broken += text.mid(from, end - from) + QLatin1Char('\n');
            from = end;
        }
    }
    return broken + text.mid(from);
}

QString PhraseLabel::cutText(const QFont &font, const QString &text) const {
    // The lines that fit, the last ending in an ellipsis: cut where the
    // font's elision cuts it, or shorter where the label's layout (tabs, a
    // mix of directions) needs more room.
    const QRect area = contentsRect();
    const QFontMetrics metrics(font);
    const int room = (area.height() + kPhraseOverhang) / metrics.lineSpacing() + 1;
    QTextLayout layout(withLineSeparators(text), font, this);
    layout.setTextOption(phraseOption(font, direction_, QTextOption::WrapAtWordBoundaryOrAnywhere));
    layOut(layout, area.width(), area.height() + kPhraseOverhang);
    for (int kept = std::min(layout.lineCount(), room); kept >= 1; --kept) {
        QString head;
        for (int i = 0; i < kept - 1; ++i) {
            const QTextLine line = layout.lineAt(i);
            head += text.mid(line.textStart(), line.textLength()).trimmed() + QLatin1Char('\n');
        }
        const QString rest = text.mid(layout.lineAt(kept - 1).textStart());
        QString last = metrics.elidedText(rest, Qt::ElideRight, area.width());
        if (last.endsWith(kEllipsis))
            last.chop(1);
        const auto cutAt = [&](qsizetype length) { return head + last.left(length) + kEllipsis; };
        if (!fits(font, cutAt(0)))
            continue;
        // The longest start of the last line, in whole graphemes, that fits.
        const QList<qsizetype> ends = graphemeEnds(last);
        qsizetype low = 0;
        qsizetype high = ends.size() - 1;
        while (low < high) {
            const qsizetype middle = (low + high + 1) / 2;
            if (fits(font, cutAt(ends[middle])))
                low = middle;
            else
                high = middle - 1;
        }
        return cutAt(ends[low]);
    }
    return QString(kEllipsis);
}

void PhraseLabel::setPhrase(const QString &phrase) {
    if (!layoutFont_)
        layoutFont_ = font();
    // A phrase reads in the direction of its first letter that has one, as
    // QLabel shows it.
    direction_ = phrase.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
    const auto drawnIn = [&](int pixels) {
        QFont font = *layoutFont_;
        font.setPixelSize(pixels);
        return font;
    };
    const int largest = layoutFont_->pixelSize();

    // Smaller before a word is broken, and a word broken before the text is cut.
    std::optional<QFont> drawn;
    QString shown = phrase;
    for (int pixels = largest; pixels >= kPhraseFloorPixels && !drawn; --pixels)
        if (fits(drawnIn(pixels), phrase))
            drawn = drawnIn(pixels);
    for (int pixels = largest; pixels >= kPhraseFloorPixels && !drawn; --pixels) {
        const QString broken = brokenWords(drawnIn(pixels), phrase);
        if (fits(drawnIn(pixels), broken)) {
            drawn = drawnIn(pixels);
            shown = broken;
        }
    }
    const bool whole = drawn.has_value();
    if (!whole) {
        drawn = drawnIn(kPhraseFloorPixels);
        shown = cutText(*drawn, phrase);
    }
    if (font() != *drawn)
        setFont(*drawn);
    setText(shown);
    setToolTip(whole ? QString() : phrase);
    setAccessibleDescription(whole ? QString() : phrase);
    // The direction may change with the text unchanged.
    update();
}

void PhraseLabel::paintEvent(QPaintEvent *event) {
    QFrame::paintEvent(event);
    const QString shown = text();
    if (shown.isEmpty())
        return;
    const QRect area = contentsRect();
    QTextLayout layout(withLineSeparators(shown), font(), this);
    layout.setTextOption(phraseOption(font(), direction_));
    layOut(layout, area.width(), area.height() + kPhraseOverhang);
    QPainter painter(this);
    painter.setClipRect(area);
    QStyleOption option;
    option.initFrom(this);
    if (!isEnabled() && style()->styleHint(QStyle::SH_EtchDisabledText, &option, this)) {
        painter.setPen(palette().color(QPalette::Light));
        layout.draw(&painter, area.topLeft() + QPoint(1, 1));
    }
    painter.setPen(QPen(palette().brush(foregroundRole()), 1));
    layout.draw(&painter, area.topLeft());
}

bool PhraseLabel::event(QEvent *event) {
    if (event->type() != QEvent::ToolTip || toolTip().isEmpty())
        return QLabel::event(event);
    // The whole phrase as plain text, in lines of a length comfortable to
    // read; a phrase too tall for the screen so takes its whole width.
    const QPoint at = static_cast<QHelpEvent *>(event)->globalPos();
    const QScreen *screen = QGuiApplication::screenAt(at);
    if (!screen)
        screen = this->screen();
    const QRect room = screen->availableGeometry();
    const QFont font = QToolTip::font();
    const QFontMetrics metrics(font);
    // The tooltip's frame and margins, with some to spare.
    const int frame = 4 * metrics.averageCharWidth();
    QStringList lines =
        linesOf(toolTip(), font, std::min(75 * metrics.averageCharWidth(), room.width() * 4 / 5));
    if (lines.size() * metrics.lineSpacing() > room.height() - frame)
        lines = linesOf(toolTip(), font, room.width() - frame);
    QToolTip::showText(at, plainToolTip(lines), this, QRect(), toolTipDuration());
    return true;
}

PhraseLabel *makePhraseLabel(QWidget *parent) {
    auto *label = new PhraseLabel(parent);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setAutoFillBackground(true);
    label->setFocusPolicy(Qt::NoFocus);
    label->setFont(phraseFont());
    // Only the text's colour is the label's own; the background is its
    // parent's.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::black);
    label->setPalette(palette);
    label->resize(kPhraseSlotSize);
    return label;
}

} // namespace kest4
