#include "Controls.h"

#include <QChildEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>

namespace kest4 {

void PhraseLabel::mouseReleaseEvent(QMouseEvent *event) {
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

namespace {

// The lines a text takes in `width`, broken at word boundaries, and inside a
// word only where the word alone is wider than the line.
QStringList wrappedLines(const QFont &font, const QString &text, int width) {
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

} // namespace

bool PhraseLabel::fits(const QFont &font, const QString &text) const {
    // Measured as the label draws it: plain text wrapped at word boundaries.
    // The layout gives two lines of its phrase font one pixel less than their
    // full height, the lowest row of the last line's descent, which no
    // letter of the font reaches; such text has always been shown whole.
    const QRect area = contentsRect();
    const QRect needed = QFontMetrics(font).boundingRect(
        QRect(0, 0, area.width(), 1 << 20), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
    return needed.width() <= area.width() && needed.height() <= area.height() + kPhraseOverhang;
}

void PhraseLabel::setPhrase(const QString &phrase) {
    if (!layoutFont_)
        layoutFont_ = font();
    const int width = contentsRect().width();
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
        const QString broken = wrappedLines(drawnIn(pixels), phrase, width).join(QLatin1Char('\n'));
        if (fits(drawnIn(pixels), broken)) {
            drawn = drawnIn(pixels);
            shown = broken;
        }
    }
    const bool whole = drawn.has_value();
    if (!whole) {
        // The lines that fit at the smallest size, the last ending in an ellipsis.
        drawn = drawnIn(kPhraseFloorPixels);
        const QStringList lines = wrappedLines(*drawn, phrase, width);
        const QFontMetrics metrics(*drawn);
        const qsizetype room =
            (contentsRect().height() + kPhraseOverhang) / metrics.lineSpacing() + 1;
        for (qsizetype kept = std::min(lines.size(), room); kept >= 1; --kept) {
            QStringList cut = lines.mid(0, kept - 1);
            cut << metrics.elidedText(lines.mid(kept - 1).join(QLatin1Char(' ')), Qt::ElideRight,
                                      width);
            shown = cut.join(QLatin1Char('\n'));
            if (fits(*drawn, shown))
                break;
        }
    }
    if (font() != *drawn)
        setFont(*drawn);
    setText(shown);
    setToolTip(whole ? QString() : phrase);
    setAccessibleDescription(whole ? QString() : phrase);
}

void TextLabel::setCaption(const QString &text) {
    setText(text);
    fitText();
}

void TextLabel::fitText() {
    if (!sizedToText_)
        return;
    stale_ = !isVisible();
    if (!stale_)
        adjustSize();
}

void TextLabel::showEvent(QShowEvent *event) {
    if (stale_)
        fitText();
    QLabel::showEvent(event);
}

void TextLabel::changeEvent(QEvent *event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        fitText();
}

Panel::Panel(QWidget *parent) : QFrame(parent) {
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(1);
    setMidLineWidth(0);
    setAutoFillBackground(true);
}

void Panel::setCaption(const QString &caption) {
    caption_ = caption;
    update();
}

void Panel::paintEvent(QPaintEvent *event) {
    QFrame::paintEvent(event);
    if (caption_.isEmpty())
        return;
    QPainter painter(this);
    painter.drawText(contentsRect(), Qt::AlignCenter, caption_);
}

Canvas::Canvas(QWidget *parent) : QWidget(parent) {
    setAutoFillBackground(true);
}

void Canvas::setFiller(QWidget *filler) {
    filler_ = filler;
    filler_->setGeometry(rect());
    updateExtent();
}

bool Canvas::event(QEvent *event) {
    if (event->type() == QEvent::ChildAdded) {
        if (auto *child = qobject_cast<QWidget *>(static_cast<QChildEvent *>(event)->child()))
            child->installEventFilter(this);
    } else if (event->type() == QEvent::Show) {
        updateExtent();
    }
    return QWidget::event(event);
}

bool Canvas::eventFilter(QObject *watched, QEvent *event) {
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
        if (watched != filler_)
            updateExtent();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void Canvas::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    if (filler_)
        filler_->setGeometry(rect());
}

void Canvas::updateExtent() {
    QRect reach;
    for (QObject *object : children()) {
        auto *child = qobject_cast<QWidget *>(object);
        if (child && child != filler_ && !child->isHidden())
            reach |= child->geometry();
    }
    setMinimumSize(reach.isEmpty() ? QSize() : QSize(reach.right() + 1, reach.bottom() + 1));
}

} // namespace kest4
