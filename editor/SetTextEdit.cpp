// The editing area: line numbers, marks of findings, colouring.

#include "SetTextEdit.h"

#include <QFontDatabase>
#include <QMimeData>
#include <QPainter>
#include <QTextBlock>

namespace kest4 {

namespace {

// A child of the edit that fills the left viewport margin: it takes its width from
// lineNumberAreaWidth() and hands its painting to paintLineNumbers(), while resizeEvent() places
// it and updateMargin() scrolls or repaints it.
class LineNumberArea : public QWidget {
public:
    explicit LineNumberArea(SetTextEdit *edit) : QWidget(edit), edit_(edit) {}
    QSize sizeHint() const override { return {edit_->lineNumberAreaWidth(), 0}; }

protected:
    void paintEvent(QPaintEvent *event) override { edit_->paintLineNumbers(event); }

private:
    SetTextEdit *edit_;
};

// A base colour under half of the 0–255 lightness range counts as dark; both the highlighter and
// the margin marks choose their colours by this.
bool darkBackground(const QPalette &palette) {
    return palette.color(QPalette::Base).lightness() < 128;
}

} // namespace

SetHighlighter::SetHighlighter(QTextDocument *document) : QSyntaxHighlighter(document) {
    followPalette(QPalette());
}

// Each format is rebuilt from the palette, and rehighlight() then recolours the blocks already
// coloured; the constructor calls this with a default palette, and the edit calls it again with
// its own palette and on each palette change.
void SetHighlighter::followPalette(const QPalette &palette) {
    const bool dark = darkBackground(palette);
    right_.setForeground(dark ? QColor(0x7f, 0xd6, 0x7f) : QColor(0x1a, 0x7f, 0x1a));
    right_.setFontWeight(QFont::Bold);
    wrong_.setForeground(dark ? QColor(0xff, 0x8a, 0x80) : QColor(0xb0, 0x1c, 0x1c));
    wrong_.setFontWeight(QFont::Bold);
    noKind_.setUnderlineStyle(QTextCharFormat::WaveUnderline);
    noKind_.setUnderlineColor(dark ? QColor(0xff, 0x8a, 0x80) : QColor(0xd0, 0x20, 0x20));
    noKind_.setForeground(palette.color(QPalette::PlaceholderText));
    separator_.setFontWeight(QFont::Bold);
    separator_.setForeground(dark ? QColor(0xff, 0xd0, 0x60) : QColor(0x9a, 0x60, 0x00));
    explanation_.setForeground(dark ? QColor(0x9c, 0xc8, 0xff) : QColor(0x1f, 0x4e, 0x9a));
    explanation_.setFontItalic(true);
    comment_.setForeground(palette.color(QPalette::PlaceholderText));
    comment_.setFontItalic(true);
    rehighlight();
}

// The order of the tests matters: blank, then comment, then kind. A comment may follow leading
// blanks, but the kind is the very first character, so " rText" gets noKind_. Every character up
// to ' ' counts as blank, control characters included.
void SetHighlighter::highlightBlock(const QString &text) {
    qsizetype firstVisible = 0;
    while (firstVisible < text.size() && text.at(firstVisible).unicode() <= ' ')
        ++firstVisible;
    if (firstVisible == text.size())
        return; // a blank line: dropped
    if (text.at(firstVisible) == QLatin1Char(';')) {
        setFormat(0, int(text.size()), comment_);
        return;
    }
    const QChar kind = text.at(0);
    if (kind != QLatin1Char('r') && kind != QLatin1Char('w')) {
        setFormat(0, int(text.size()), noKind_);
        return;
    }
    setFormat(0, 1, kind == QLatin1Char('r') ? right_ : wrong_);
    // The search starts after the kind letter and takes the first '|': for "wIt's|x" the bar is at
    // 5 and the explanation runs from 6. Any later '|' is coloured as explanation.
    const qsizetype bar = text.indexOf(QLatin1Char('|'), 1);
    if (bar >= 0) {
        setFormat(int(bar), 1, separator_);
        setFormat(int(bar + 1), int(text.size() - bar - 1), explanation_);
    }
}

// The margin is parented to the edit and the highlighter to the document, so Qt deletes both; the
// first margin width and line highlight are set only once the signals are connected.
SetTextEdit::SetTextEdit(QWidget *parent)
    : QPlainTextEdit(parent), margin_(new LineNumberArea(this)),
      highlighter_(new SetHighlighter(document())) {
    setObjectName(QStringLiteral("setText"));
    setAccessibleName(tr("Set text"));
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    setLineWrapMode(QPlainTextEdit::NoWrap);
    // A phrase may hold a tab; Ctrl+Tab leaves the text.
    setTabChangesFocus(false);
    highlighter_->followPalette(palette());
    connect(this, &QPlainTextEdit::blockCountChanged, this, &SetTextEdit::updateMarginWidth);
    connect(this, &QPlainTextEdit::updateRequest, this, &SetTextEdit::updateMargin);
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, &SetTextEdit::highlightCurrentLine);
    updateMarginWidth();
    highlightCurrentLine();
}

// Joins each block's own text, which keeps characters such as a no-break space; a text of n blocks
// gets n−1 '\n'.
QString SetTextEdit::shownText() const {
    QString text;
    text.reserve(document()->characterCount());
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        if (block != document()->begin())
            text += QLatin1Char('\n');
        text += block.text();
    }
    return text;
}

// Only the margin is repainted; the text is untouched. An entry past the last line does nothing.
void SetTextEdit::setMarkedLines(std::vector<bool> marked) {
    marked_ = std::move(marked);
    margin_->update();
}

// A line of zero or below goes to the first line; one past the last block leaves the cursor where
// it was.
void SetTextEdit::goToLine(int line) {
    const QTextBlock block = document()->findBlockByNumber(std::max(0, line - 1));
    if (!block.isValid())
        return;
    QTextCursor cursor(block);
    setTextCursor(cursor);
    centerCursor();
    setFocus(Qt::OtherFocusReason);
}

// The digit count comes from the number of blocks: 1234 lines give 4 digits, so the width is six
// advances of '9' plus 6 pixels.
int SetTextEdit::lineNumberAreaWidth() const {
    int digits = 1;
    for (int max = std::max(1, blockCount()); max >= 10; max /= 10)
        ++digits;
    // Room for the digits and for a finding's mark before them.
    return fontMetrics().horizontalAdvance(QLatin1Char('9')) * (digits + 2) + 6;
}

// Walks down from the first visible block, working out each block's top and bottom in viewport
// coordinates, and stops at the first block below the damaged rect. Blocks beyond the length of
// marked_ get no mark.
void SetTextEdit::paintLineNumbers(QPaintEvent *event) {
    QPainter painter(margin_);
    painter.fillRect(event->rect(), palette().color(QPalette::AlternateBase));
    const int markSize = std::max(4, fontMetrics().height() / 2);
    const QColor markColour =
        darkBackground(palette()) ? QColor(0xff, 0xb3, 0x4d) : QColor(0xd9, 0x7a, 0x00);
    QTextBlock block = firstVisibleBlock();
    int number = block.blockNumber();
    int top = qRound(blockBoundingGeometry(block).translated(contentOffset()).top());
    int bottom = top + qRound(blockBoundingRect(block).height());
    painter.setFont(font());
    while (block.isValid() && top <= event->rect().bottom()) {
        if (block.isVisible() && bottom >= event->rect().top()) {
            if (static_cast<std::size_t>(number) < marked_.size() && marked_[number]) {
                painter.setBrush(markColour);
                painter.setPen(Qt::NoPen);
                // The dot is at least 4 pixels across, 3 pixels from the left and centred on the
                // line's height.
                painter.drawEllipse(
                    QRect(3, top + (fontMetrics().height() - markSize) / 2, markSize, markSize));
            }
            painter.setPen(palette().color(QPalette::PlaceholderText));
            painter.drawText(0, top, margin_->width() - 4, fontMetrics().height(), Qt::AlignRight,
                             QString::number(number + 1));
        }
        block = block.next();
        top = bottom;
        bottom = top + qRound(blockBoundingRect(block).height());
        ++number;
    }
}

// No layout manages the margin, so each resize sets it again over the left of the contents rect at
// the current width.
void SetTextEdit::resizeEvent(QResizeEvent *event) {
    QPlainTextEdit::resizeEvent(event);
    const QRect r = contentsRect();
    margin_->setGeometry(QRect(r.left(), r.top(), lineNumberAreaWidth(), r.height()));
}

void SetTextEdit::changeEvent(QEvent *event) {
    QPlainTextEdit::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        highlighter_->followPalette(palette());
    if (event->type() == QEvent::FontChange)
        updateMarginWidth();
}

void SetTextEdit::updateMarginWidth() {
    setViewportMargins(lineNumberAreaWidth(), 0, 0, 0);
}

// A scroll moves the margin by the same dy; any other update repaints only that strip. An update
// covering the whole viewport also recomputes the width.
void SetTextEdit::updateMargin(const QRect &rect, int dy) {
    if (dy != 0)
        margin_->scroll(0, dy);
    else
        margin_->update(0, rect.y(), margin_->width(), rect.height());
    if (rect.contains(viewport()->rect()))
        updateMarginWidth();
}

// The current line gets a full-width band in the highlight colour at alpha 40, with the selection
// cleared so it marks only the cursor's line; it replaces all other extra selections.
void SetTextEdit::highlightCurrentLine() {
    QTextEdit::ExtraSelection line;
    QColor colour = palette().color(QPalette::Highlight);
    colour.setAlpha(40);
    line.format.setBackground(colour);
    line.format.setProperty(QTextFormat::FullWidthSelection, true);
    line.cursor = textCursor();
    line.cursor.clearSelection();
    setExtraSelections({line});
}

namespace {

const QString kMarkdown = QStringLiteral("text/markdown");

} // namespace

bool SetTextEdit::canInsertFromMimeData(const QMimeData *source) const {
    return source->hasText() || source->hasFormat(kMarkdown);
}

// Read-only edits take nothing, and data that is neither text nor markdown is ignored.
void SetTextEdit::insertFromMimeData(const QMimeData *source) {
    if (isReadOnly() || !canInsertFromMimeData(source))
        return;
    // The plain text where there is one; else markdown's own characters.
    QString text = source->hasText() ? source->text() : QString::fromUtf8(source->data(kMarkdown));
    // A line break of any kind is one line break here, as in the file.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    textCursor().insertText(text);
    ensureCursorVisible();
}

} // namespace kest4
