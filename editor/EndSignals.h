#pragma once

// The signals by which a desktop or a terminal asks a program to end
// (SIGTERM, SIGHUP, SIGINT), delivered in the event loop, where the editor
// can still keep its text, instead of ending the process at once.

#include <QObject>

#include <initializer_list>

class QSocketNotifier;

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

} // namespace kest4
