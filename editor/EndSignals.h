#pragma once

// The signals by which a desktop or a terminal asks a program to end
// (SIGTERM, SIGHUP, SIGINT), delivered in the event loop, where the editor
// can still keep its text, instead of ending the process at once.

#include <QAbstractNativeEventFilter>
#include <QObject>

#include <initializer_list>

class QSocketNotifier;
class QWidget;

namespace kest4 {

class EndSignals : public QObject {
    Q_OBJECT

public:
    // Takes over these signals until destroyed. One at a time in a process.
    explicit EndSignals(std::initializer_list<int> signalNumbers, QObject *parent = nullptr);
    ~EndSignals() override;

signals:
    void received(int signalNumber);

private:
    QSocketNotifier *notifier_ = nullptr;
};

// Another program (a window manager's "destroy", a script) taking the
// window away from under the editor: on X the process would run on with no
// window, its unsaved text out of reach.
class WindowTakenAway : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT

public:
    explicit WindowTakenAway(QWidget *window);
    ~WindowTakenAway() override;
    // Whether a native event says the window's own native window is gone.
    static bool isDestroyed(const QByteArray &eventType, const void *message,
                            unsigned long long windowId);
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

signals:
    void taken();

private:
    QWidget *window_;
};

} // namespace kest4
