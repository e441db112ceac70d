#pragma once

// Find and replace, in a bar under the set editor's text.

#include <QWidget>

class QCheckBox;
class QLineEdit;

namespace kest4 {

class SetTextEdit;

class FindBar : public QWidget {
public:
    FindBar(SetTextEdit *edit, QWidget *parent);
    // Shows the bar, the selection (within a line) as what to find, the
    // focus in the field for what to find or, `replacing`, what to put.
    void open(bool replacing);
    // The next match, or the previous; from the other end once.
    bool findNext(bool backward);
    // Replaces the match selected, then finds the next.
    void replaceOne();
    // Replaces every match, as one step of undo.
    void replaceAll();
    QLineEdit *findText() const { return find_; }
    QLineEdit *replaceText() const { return replace_; }

private:
    SetTextEdit *edit_;
    QLineEdit *find_;
    QLineEdit *replace_;
    QCheckBox *matchCase_;
};

} // namespace kest4
