// The phrase slot: the label that shows one phrase of a question file, as
// every program of KEST4 that shows a phrase draws it, and the one way to
// make it.
#pragma once

#include <QLabel>
#include <QSize>

#include <optional>

class QWidget;

namespace kest4 {

// The phrase label of an answer slot: a click on it answers the slot. A
// phrase is always shown whole: one that does not fit the label in the
// layout's font is drawn smaller, step by step down to a floor, then with a
// word too long for a line broken; only past that is it cut with an
// ellipsis, and then the whole text is its tooltip and accessible
// description.
//
// The label lays its text out and draws it itself, with the one layout that
// decides the fit, so what is measured is what is drawn, whatever characters
// the phrase holds: tabs, right-to-left scripts, marks, controls. The
// tooltip holds the phrase as written; the label shows it as plain text,
// wrapped to fit the screen.
class PhraseLabel : public QLabel {
    Q_OBJECT

public:
    using QLabel::QLabel;
    void setPhrase(const QString &phrase);

signals:
    void clicked();

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool fits(const QFont &font, const QString &text) const;
    QString brokenWords(const QFont &font, const QString &text) const;
    QString cutText(const QFont &font, const QString &text) const;
    std::optional<QFont> layoutFont_;
    // A click is a press and its release on the label: a release whose
    // press was not taken (made while a load dropped input) answers nothing.
    bool pressed_ = false;
    // The phrase's direction, which its shown text is laid out in.
    Qt::LayoutDirection direction_ = Qt::LeftToRight;
};

// The smallest size a phrase is drawn in, in pixels.
inline constexpr int kPhraseFloorPixels = 12;
// How far the lowest line of a phrase may reach below its label, in pixels.
inline constexpr int kPhraseOverhang = 1;
// The size of a phrase slot, in device-independent pixels.
inline constexpr QSize kPhraseSlotSize(620, 48);

// A phrase label on `parent` exactly as the drill's window has each of its
// four: the slot's size, the phrase face in black, lines wrapped from the
// top left, plain text, its background filled, never focused. Its place, name
// and first text are the caller's.
PhraseLabel *makePhraseLabel(QWidget *parent);

} // namespace kest4
