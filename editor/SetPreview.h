#pragma once

// The preview: a problem as the learner sees it, drawn with the drill's own
// phrase slots, holding the phrase on the cursor's line with three others
// formed as the drill forms them.

#include "Problem.h"
#include "QuizMode.h"
#include "Random.h"
#include "SetCheck.h"

#include <QWidget>

#include <array>
#include <memory>

class QComboBox;
class QLabel;
class QPushButton;

namespace kest4 {

class PhraseLabel;

class SetPreview : public QWidget {
    Q_OBJECT

public:
    explicit SetPreview(QWidget *parent = nullptr);

    // The text checked last, and the file line the cursor stands on.
    void setCheck(std::shared_ptr<const SetCheckResult> result);
    void setLine(int fileLine);
    // Forms another problem for the same line.
    void anotherProblem();
    void setMode(const QuizMode &mode);
    const QuizMode &mode() const { return *mode_; }

    PhraseLabel *slotLabel(int slot) const { return slots_[slot]; }
    QLabel *note() const { return note_; }
    QComboBox *modeBox() const { return modeBox_; }
    QPushButton *anotherButton() const { return another_; }

private:
    void form();
    void show(const Problem &problem, int lineSlot);
    void clearSlots();

    std::shared_ptr<const SetCheckResult> result_;
    int line_ = 1;
    const QuizMode *mode_ = &kClickRight;
    SeededRandom random_;
    QComboBox *modeBox_;
    QPushButton *another_;
    QLabel *note_;
    std::array<QLabel *, 4> letters_{};
    std::array<PhraseLabel *, 4> slots_{};
};

} // namespace kest4
