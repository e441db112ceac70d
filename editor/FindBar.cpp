/*
 * Builds a find-and-replace bar that works on a SetTextEdit's document and wires its buttons and
 * the Enter key to searching and replacing. Searching goes through the edit's own find, which
 * selects the match, and replaceOne relies on that selection. It replaces only when the selection
 * equals the find text, then moves on. replaceAll walks the document with its own cursors inside
 * one edit block. open fills the find field from a one-line selection.
 */
#include "FindBar.h"

#include "SetTextEdit.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextDocument>
#include <QToolButton>

namespace kest4 {

FindBar::FindBar(SetTextEdit *edit, QWidget *parent) : QWidget(parent), edit_(edit) {
    setObjectName(QStringLiteral("findBar"));
    find_ = new QLineEdit(this);
    find_->setObjectName(QStringLiteral("findText"));
    find_->setAccessibleName(tr("Find"));
    replace_ = new QLineEdit(this);
    replace_->setObjectName(QStringLiteral("replaceText"));
    replace_->setAccessibleName(tr("Replace with"));
    matchCase_ = new QCheckBox(tr("Match ca&se"), this);
    auto *next = new QPushButton(tr("&Next"), this);
    auto *previous = new QPushButton(tr("Pre&vious"), this);
    auto *one = new QPushButton(tr("&Replace"), this);
    auto *all = new QPushButton(tr("Replace a&ll"), this);
    auto *close = new QToolButton(this);
    close->setText(QStringLiteral("\u2715"));
    close->setAccessibleName(tr("Close the find bar"));
    auto *findLabel = new QLabel(tr("F&ind:"), this);
    findLabel->setBuddy(find_);
    auto *replaceLabel = new QLabel(tr("Replace &with:"), this);
    replaceLabel->setBuddy(replace_);
    // Two rows, what to find over what to put, so that the bar fits the
    // text's column and the fields keep a width to read them in.
    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setVerticalSpacing(2);
    layout->addWidget(findLabel, 0, 0);
    layout->addWidget(find_, 0, 1);
    layout->addWidget(next, 0, 2);
    layout->addWidget(previous, 0, 3);
    layout->addWidget(matchCase_, 0, 4);
    layout->addWidget(close, 0, 5, Qt::AlignRight);
    layout->addWidget(replaceLabel, 1, 0);
    layout->addWidget(replace_, 1, 1);
    layout->addWidget(one, 1, 2);
    layout->addWidget(all, 1, 3);
    layout->setColumnStretch(1, 1);
    for (QLineEdit *field : {find_, replace_})
        field->setMinimumWidth(field->fontMetrics().averageCharWidth() * 20);
    // Enter in the find field searches forward, as Next does.
    connect(find_, &QLineEdit::returnPressed, this, [this] { findNext(false); });
    connect(next, &QPushButton::clicked, this, [this] { findNext(false); });
    connect(previous, &QPushButton::clicked, this, [this] { findNext(true); });
    connect(one, &QPushButton::clicked, this, [this] { replaceOne(); });
    connect(all, &QPushButton::clicked, this, [this] { replaceAll(); });
    connect(close, &QToolButton::clicked, this, [this] {
        hide();
        edit_->setFocus();
    });
}

void FindBar::open(bool replacing) {
    show();
    const QString selected = edit_->textCursor().selectedText();
    // selectedText marks paragraph breaks with U+2029, so a selection over several lines cannot be
    // a single-line search and is not used.
    if (!selected.isEmpty() && !selected.contains(QChar::ParagraphSeparator))
        find_->setText(selected);
    (replacing ? replace_ : find_)->setFocus();
    // Selected, so that typing replaces the old search text.
    find_->selectAll();
}

bool FindBar::findNext(bool backward) {
    if (find_->text().isEmpty())
        return false;
    QTextDocument::FindFlags flags;
    if (backward)
        flags |= QTextDocument::FindBackward;
    if (matchCase_->isChecked())
        flags |= QTextDocument::FindCaseSensitively;
    // On a match the edit's selection moves onto it; on a miss the cursor stays put.
    if (edit_->find(find_->text(), flags))
        return true;
    // From the other end once.
    QTextCursor cursor = edit_->textCursor();
    // Wraps once: forward starts again from the start, backward from the end. A second miss leaves
    // the cursor at that end and returns false.
    cursor.movePosition(backward ? QTextCursor::End : QTextCursor::Start);
    edit_->setTextCursor(cursor);
    return edit_->find(find_->text(), flags);
}

void FindBar::replaceOne() {
    const Qt::CaseSensitivity cs =
        matchCase_->isChecked() ? Qt::CaseSensitive : Qt::CaseInsensitive;
    QTextCursor cursor = edit_->textCursor();
    // A cursor of its own writes past the area's read-only state.
    if (!edit_->isReadOnly() && cursor.hasSelection() &&
        cursor.selectedText().compare(find_->text(), cs) == 0)
        cursor.insertText(replace_->text());
    findNext(false);
}

void FindBar::replaceAll() {
    if (find_->text().isEmpty() || edit_->isReadOnly())
        return;
    QTextDocument::FindFlags flags;
    if (matchCase_->isChecked())
        flags |= QTextDocument::FindCaseSensitively;
    // One step of undo for all of them.
    QTextCursor edit(edit_->document());
    edit.beginEditBlock();
    QTextCursor at(edit_->document());
    // After insertText the cursor sits just past the new text, so the next search starts beyond
    // it. Replacing "a" with "aa" therefore ends instead of matching its own output.
    while (!(at = edit_->document()->find(find_->text(), at, flags)).isNull())
        at.insertText(replace_->text());
    edit.endEditBlock();
}

} // namespace kest4
