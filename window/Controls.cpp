/*
 * Implements labels that size themselves to their text, a bevelled panel with a centred caption,
 * and a canvas whose minimum size follows its visible children. TextLabel only resizes while
 * visible; a hidden label is marked stale and resized when it is next shown. Canvas installs
 * itself as event filter on each widget child as it is added, and recomputes its extent whenever
 * one moves, resizes, shows or hides. The filler child is left out of that extent and is instead
 * stretched over the whole canvas on each resize.
 */
#include "Controls.h"

#include <QChildEvent>
#include <QPainter>

namespace kest4 {

void TextLabel::setCaption(const QString &text) {
    setText(text);
    fitText();
}

void TextLabel::fitText() {
    if (!sizedToText_)
        return;
    // A hidden label only records that it is stale, and showEvent fits it before QLabel shows it.
    stale_ = !isVisible();
    if (!stale_)
        adjustSize();
}

void TextLabel::showEvent(QShowEvent *event) {
    if (stale_)
        fitText();
    QLabel::showEvent(event);
}

void TextLabel::changeEvent(QEvent *event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        fitText();
}

Panel::Panel(QWidget *parent) : QFrame(parent) {
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(1);
    setMidLineWidth(0);
    setAutoFillBackground(true);
}

void Panel::setCaption(const QString &caption) {
    caption_ = caption;
    update();
}

void Panel::paintEvent(QPaintEvent *event) {
    QFrame::paintEvent(event);
    if (caption_.isEmpty())
        return;
    QPainter painter(this);
    painter.drawText(contentsRect(), Qt::AlignCenter, caption_);
}

Canvas::Canvas(QWidget *parent) : QWidget(parent) {
    setAutoFillBackground(true);
}

void Canvas::setFiller(QWidget *filler) {
    filler_ = filler;
    // The filler is dereferenced at once, so it must not be null.
    filler_->setGeometry(rect());
    updateExtent();
}

bool Canvas::event(QEvent *event) {
    if (event->type() == QEvent::ChildAdded) {
        if (auto *child = qobject_cast<QWidget *>(static_cast<QChildEvent *>(event)->child()))
            child->installEventFilter(this);
    } else if (event->type() == QEvent::Show) {
        updateExtent();
    }
    return QWidget::event(event);
}

bool Canvas::eventFilter(QObject *watched, QEvent *event) {
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
        // The filler follows the canvas's own size, so counting it would let it hold the minimum
        // size in place.
        if (watched != filler_)
            updateExtent();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void Canvas::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    if (filler_)
        filler_->setGeometry(rect());
}

void Canvas::updateExtent() {
    QRect reach;
    for (QObject *object : children()) {
        auto *child = qobject_cast<QWidget *>(object);
        if (child && child != filler_ && !child->isHidden())
            reach |= child->geometry();
    }
    // A child at (10,20) sized 30x40 has right 39 and bottom 59, giving a minimum of 40x60; with
    // no visible child, an empty QSize clears the minimum.
    setMinimumSize(reach.isEmpty() ? QSize() : QSize(reach.right() + 1, reach.bottom() + 1));
}

} // namespace kest4
