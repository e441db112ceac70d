#pragma once

class QPushButton;

namespace kest4 {

class PhraseLabel;
class TextLabel;

// The controls of one answer slot, A to D: its letter button, the phrase
// label (a click on either answers the slot), the explanation shown after a
// wrong click, and the ID label that Debug shows.
struct AnswerSlot {
    char letter;
    QPushButton *button;
    PhraseLabel *phrase;
    TextLabel *help;
    TextLabel *id;
};

} // namespace kest4
