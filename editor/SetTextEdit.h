#pragma once

// The editing area of the set editor: plain text with the file's line
// numbers in a margin, lines with findings marked there, and colouring that
// shows each line's parts as the drill reads them.

#include <QPlainTextEdit>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>

#include <vector>

namespace kest4 {

// Colours a line as the drill reads it: a blank line, a comment (its first
// visible character ';'), or a phrase line whose first byte is its kind
// letter ('r', 'w', or anything else: a line of no kind, never shown), then
// the phrase, the '|' and the explanation.
class SetHighlighter : public QSyntaxHighlighter {
public:
    explicit SetHighlighter(QTextDocument *document);
    // Takes colours that read well on the editing area's background.
    void followPalette(const QPalette &palette);

protected:
    void highlightBlock(const QString &text) override;

private:
    QTextCharFormat right_, wrong_, noKind_, separator_, explanation_, comment_;
};

class SetTextEdit : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit SetTextEdit(QWidget *parent = nullptr);

    // The text as typed, lines joined by '\n'. Not toPlainText(), which
    // turns a no-break space into a blank.
    QString shownText() const;
    // Marks these file lines (one-based) in the margin.
    void setMarkedLines(std::vector<bool> marked);
    const std::vector<bool> &markedLines() const { return marked_; }
    // Puts the cursor at the start of a file line and shows it.
    void goToLine(int line);
    int currentLine() const { return textCursor().blockNumber() + 1; }
    int lineNumberAreaWidth() const;
    void paintLineNumbers(QPaintEvent *event);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    // Pasted and dropped text goes in as the characters it is: markdown or
    // HTML that a program offers beside it is never read as markup.
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;

private:
    void updateMarginWidth();
    void updateMargin(const QRect &rect, int dy);
    void highlightCurrentLine();

    QWidget *margin_;
    SetHighlighter *highlighter_;
    std::vector<bool> marked_; // by line, zero-based
};

} // namespace kest4
