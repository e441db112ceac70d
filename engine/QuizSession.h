#pragma once

#include "PhraseList.h"
#include "QuizMode.h"
#include "Random.h"
#include "Score.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace kest4 {

// What one answer slot of the problem on screen holds.
struct SlotContent {
    char kind = '\0';        // the line's kind letter; NUL while the slot holds no line
    std::int32_t id = -1;    // the line's index in the phrase list; -1 while none
    std::string phrase;      // the phrase text, as one line of UTF-8 for the screen
    std::string explanation; // the line's own explanation, or the mode's default
};

// What a click on a slot led to.
struct ClickOutcome {
    bool right = false;
    // After a right click: whether the next problem could be formed. When
    // not, the slots are empty and whyNoProblem() says what is missing.
    bool nextProblemFormed = false;
};

// A learner's session: the phrase list, the quiz mode, the problem on screen,
// the score and the source of chance. It forms problems, judges clicks and
// keeps the report of the problem just solved; the window shows what it holds.
class QuizSession {
public:
    QuizSession();
    explicit QuizSession(std::unique_ptr<RandomSource> random);

    void setRandomSource(std::unique_ptr<RandomSource> random) { random_ = std::move(random); }

    // --- The phrase list ---
    // Puts the lines of a newly read file in place of the list; the problem
    // on screen stays until the next one is formed.
    void replaceList(PhraseList list);
    bool loaded() const { return loaded_; }
    const PhraseList &list() const { return list_; }
    std::int32_t LastIndex() const { return list_.LastIndex(); }

    // --- The mode ---
    // Sets the target and other letter; the problem on screen stays.
    void setMode(const QuizMode &mode) { mode_ = mode; }
    const QuizMode &mode() const { return mode_; }
    char targetLetter() const { return mode_.target; }
    char otherLetter() const { return mode_.other; }

    // --- The problem ---
    // Forms a new problem of the mode from the list. When the list cannot
    // supply one (or no random source has been given), returns false and empties the slots, so that nothing of an
    // earlier problem is judged against the mode now in force.
    bool nextProblem();
    bool hasProblem() const { return slots_[0].kind != '\0'; }
    const SlotContent &slot(std::size_t k) const { return slots_[k]; }
    char SlotKind(std::size_t k) const { return slots_[k].kind; }
    // Why no problem of the mode can be formed from the list (or from none).
    std::string whyNoProblem() const;

    // --- Judging and the score ---
    // Judges a click on slot k (0 to 3). A right click reports the problem just solved
    // (ClickWrong mode), forms the next problem and counts a problem done;
    // every click counts as a click used.
    ClickOutcome click(std::size_t k);
    void resetScore();
    const Score &score() const { return score_; }
    // The percentage of right clicks shown, from the fourth problem done on.
    std::optional<int> percentCorrect() const;
    // The latest percentage of wrong clicks, worked out with the score.
    double WrongPercent() const { return wrongPercent_; }

    // --- The report of the problem just solved ---
    const PrevProblemReport &report() const { return report_; }
    void clearReport() { report_ = {}; }

private:
    std::unique_ptr<RandomSource> random_;
    PhraseList list_;
    bool loaded_ = false;
    QuizMode mode_ = kClickRight;
    std::array<SlotContent, 4> slots_;
    Score score_;
    double wrongPercent_ = 0.0;
    PrevProblemReport report_;
};

} // namespace kest4
