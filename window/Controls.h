// The window's own kinds of control: labels sized to their text, the score
// panel and the client surface. The phrase label is the slot library's (PhraseLabel.h).
#pragma once

#include <QFrame>
#include <QLabel>
#include <QWidget>

namespace kest4 {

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
