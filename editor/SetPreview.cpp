// The preview of a problem, drawn with the drill's phrase slots.

#include "SetPreview.h"

#include "PhraseLabel.h"
#include "PhraseLine.h"
#include "Problem.h"
#include "TextEncoding.h"
#include "Texts.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kest4 {

namespace {

QString fromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// What the slot shows of a phrase line: its phrase text, decoded as the
// drill decodes the file.
QString phraseOf(const PhraseList &list, std::int32_t id) {
    return fromUtf8(displayLine(splitPhraseLine(list.line(id)).phrase, list.encoding()));
}

} // namespace

// Each preview starts from a clock seed, so the random problems differ from one run to the next.
SetPreview::SetPreview(QWidget *parent)
    : QWidget(parent), random_(clockSeed()), modeBox_(new QComboBox(this)),
      another_(new QPushButton(tr("&Another problem"), this)), note_(new QLabel(this)) {
    setObjectName(QStringLiteral("preview"));
    setAccessibleName(tr("Preview"));
    modeBox_->setObjectName(QStringLiteral("previewMode"));
    modeBox_->setAccessibleName(tr("Mode of the preview"));
    // The order of these two items matters: index 0 is kClickRight and index 1 is kClickWrong, and
    // both the lambda below and setMode map indices this way.
    modeBox_->addItem(fromUtf8(kClickRight.name));
    modeBox_->addItem(fromUtf8(kClickWrong.name));
    another_->setObjectName(QStringLiteral("anotherProblem"));
    note_->setObjectName(QStringLiteral("previewNote"));
    note_->setTextFormat(Qt::PlainText);
    note_->setWordWrap(true);

    auto *controls = new QHBoxLayout;
    auto *modeLabel = new QLabel(tr("&Mode:"), this);
    modeLabel->setBuddy(modeBox_);
    controls->addWidget(modeLabel);
    controls->addWidget(modeBox_);
    controls->addWidget(another_);
    controls->addStretch();

    auto *grid = new QGridLayout;
    // There are four slots, A to D; their letters are made as 'A' plus the slot number.
    for (int slot = 0; slot < 4; ++slot) {
        letters_[slot] = new QLabel(QString(QChar('A' + slot)), this);
        letters_[slot]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        slots_[slot] = makePhraseLabel(this);
        // The slot's own size: a layout must not squeeze it.
        slots_[slot]->setFixedSize(kPhraseSlotSize);
        slots_[slot]->setObjectName(QStringLiteral("previewSlot%1").arg(QChar('A' + slot)));
        slots_[slot]->setAccessibleName(tr("Slot %1").arg(QChar('A' + slot)));
        slots_[slot]->setFrameShape(QFrame::Box);
        grid->addWidget(letters_[slot], slot, 0);
        grid->addWidget(slots_[slot], slot, 1, Qt::AlignLeft);
    }
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(controls);
    layout->addLayout(grid);
    layout->addWidget(note_);
    layout->addStretch();

    // When setMode is called from code and changes the box, the box fires this signal again;
    // setMode then finds the index already matching and does not set it a third time.
    connect(modeBox_, &QComboBox::currentIndexChanged, this,
            [this](int index) { setMode(index == 1 ? kClickWrong : kClickRight); });
    connect(another_, &QPushButton::clicked, this, &SetPreview::anotherProblem);
    // No check has arrived yet, so the slots start blank and the note starts empty until setCheck
    // calls form.
    clearSlots();
}

void SetPreview::setCheck(std::shared_ptr<const SetCheckResult> result) {
    result_ = std::move(result);
    form();
}

// form draws a fresh random problem, so moving the cursor within one line would reshuffle the
// slots without this early return.
void SetPreview::setLine(int fileLine) {
    if (fileLine == line_)
        return;
    line_ = fileLine;
    form();
}

// A new problem comes only from the next draw of random_ inside form.
void SetPreview::anotherProblem() {
    form();
}

void SetPreview::setMode(const QuizMode &mode) {
    mode_ = &mode;
    // The mode is told apart by its address, not its contents, so only kClickRight or kClickWrong
    // themselves may be passed here.
    const int index = &mode == &kClickWrong ? 1 : 0;
    if (modeBox_->currentIndex() != index)
        modeBox_->setCurrentIndex(index);
    form();
}

void SetPreview::clearSlots() {
    for (int slot = 0; slot < 4; ++slot) {
        slots_[slot]->setPhrase(QString());
        letters_[slot]->setText(QString(QChar('A' + slot)));
    }
}

void SetPreview::form() {
    if (!result_) {
        clearSlots();
        note_->setText(tr("Checking the set..."));
        return;
    }
    const PhraseList &list = result_->list;
    const std::size_t index = static_cast<std::size_t>(std::max(0, line_ - 1));
    const std::int32_t id = index < result_->idOfLine.size() ? result_->idOfLine[index] : -1;
    const char kind = id >= 0 ? list.kind(id) : '\0';
    // When the set holds too few phrases of either kind, the note gives the counts and no problem
    // is formed.
    if (!canFormProblem(list, mode_->target, mode_->other)) {
        clearSlots();
        note_->setText(fromUtf8(cannotPlayMessage(*mode_, list.countOfKind(mode_->target),
                                                  list.countOfKind(mode_->other), true)));
        return;
    }
    Problem problem = *formProblem(list, mode_->target, mode_->other, random_);
    // lineSlot stays -1 when the cursor's line is neither the mode's target kind nor its other
    // kind.
    int lineSlot = -1;
    if (kind == mode_->target) {
        problem.lineOfSlot[static_cast<std::size_t>(problem.targetSlot)] = id;
        lineSlot = problem.targetSlot;
    } else if (kind == mode_->other) {
        for (int slot = 0; slot < 4; ++slot)
            if (problem.lineOfSlot[static_cast<std::size_t>(slot)] == id)
                lineSlot = slot;
        // The line is of the other kind but was not drawn, so it replaces one of the three slots
        // that are not the target.
        if (lineSlot < 0) {
            // One of the three others, chosen as the drill chooses.
            lineSlot = static_cast<int>(random_.below(3));
            if (lineSlot >= problem.targetSlot)
                ++lineSlot;
            problem.lineOfSlot[static_cast<std::size_t>(lineSlot)] = id;
        }
    }
    show(problem, lineSlot);
    QString note;
    if (lineSlot < 0) {
        note = tr("Line %1 is not a phrase the drill shows (a blank line, a comment or a line of "
                  "no kind): a problem of other lines.")
                   .arg(line_);
    } else {
        note = tr("Line %1 stands in slot %2.").arg(line_).arg(QChar('A' + lineSlot));
        // Each finding on this line may add a sentence, so a line that is both drawn smaller and
        // cut gets both notes.
        for (const Finding &f : result_->inspection.findings) {
            if (f.fileLine != static_cast<std::uint64_t>(line_))
                continue;
            if (f.kind == FindingKind::DrawnSmaller)
                note += QLatin1Char(' ') + tr("It does not fit in the normal type: the slot draws "
                                              "it smaller.");
            if (f.kind == FindingKind::DrawnCut)
                note += QLatin1Char(' ') + tr("It is too long even in the smallest type: the "
                                              "slot cuts it, and the learner sees it whole only "
                                              "as a tooltip.");
        }
    }
    note_->setText(note);
}

// Every letter is set again on each call, which clears the marker from the slot that held it
// before. A slot whose id is below 0 is shown empty.
void SetPreview::show(const Problem &problem, int lineSlot) {
    for (int slot = 0; slot < 4; ++slot) {
        const std::int32_t id = problem.lineOfSlot[static_cast<std::size_t>(slot)];
        slots_[slot]->setPhrase(id >= 0 ? phraseOf(result_->list, id) : QString());
        letters_[slot]->setText(slot == lineSlot
                                    ? QStringLiteral("%1 \u25B6").arg(QChar('A' + slot))
                                    : QString(QChar('A' + slot)));
    }
}

} // namespace kest4
