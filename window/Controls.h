#pragma once

#include <QFrame>
#include <QLabel>
#include <QWidget>

#include <optional>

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

// A label that may be sized to its text: it then takes the size of its text,
// growing right and down from its top-left corner, whenever the text or the
// font changes. A label not on screen is sized when it is shown, so start-up
// loads no font that the first picture does not need.
class TextLabel : public QLabel {
    Q_OBJECT

public:
    using QLabel::QLabel;
    void setSizedToText(bool sized) { sizedToText_ = sized; }
    void setCaption(const QString &text);

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void fitText();
    bool sizedToText_ = false;
    bool stale_ = false;
};

// A panel with a raised one-pixel bevel and a caption drawn in its middle.
class Panel : public QFrame {
    Q_OBJECT

public:
    explicit Panel(QWidget *parent = nullptr);
    QString caption() const { return caption_; }
    void setCaption(const QString &caption);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString caption_;
};

// The window's client surface. Controls keep their places and sizes; the
// surface is as large as the visible controls reach, so the scroll area
// around it shows scroll bars exactly when they reach past the client area.
// One control (the About text) may be set to fill the whole surface.
class Canvas : public QWidget {
    Q_OBJECT

public:
    explicit Canvas(QWidget *parent = nullptr);
    void setFiller(QWidget *filler);
    QSize extent() const { return minimumSize(); }

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void updateExtent();
    QWidget *filler_ = nullptr;
};

} // namespace kest4
