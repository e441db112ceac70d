#pragma once

// The check of the text being edited: the same inspection as kest4-check,
// run on the text in memory, off the thread that takes the typing, a moment
// after the typing stops.

#include "SetText.h"
#include "TextCheck.h"

#include <QFutureWatcher>
#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace kest4 {

class SetCheck : public QObject {
    Q_OBJECT

public:
    explicit SetCheck(QObject *parent = nullptr);
    ~SetCheck() override;

    // Where the text to check comes from: the file as opened and the text
    // shown now. Asked only when a check starts, never on a keystroke.
    struct Snapshot {
        std::shared_ptr<const SetText> opened;
        QString shown;
    };
    void setSource(std::function<Snapshot()> source) { source_ = std::move(source); }
    // The text has changed: a check starts `delay` ms after the last change,
    // or as soon as the check running ends. Results of texts that have
    // changed since are never given.
    void request();
    // Checks at once (a file just opened or saved).
    void requestNow();
    void setDelay(int milliseconds) { timer_.setInterval(milliseconds); }
    bool running() const { return watcher_.isRunning(); }
    std::uint64_t generation() const { return generation_; }

signals:
    void started();
    void checked(std::shared_ptr<const kest4::SetCheckResult> result);

private:
    void start();
    void finished();

    QTimer timer_;
    QFutureWatcher<std::shared_ptr<const SetCheckResult>> watcher_;
    std::function<Snapshot()> source_;
    std::uint64_t generation_ = 0; // of the latest request
    bool waiting_ = false;         // a request not yet started
};

} // namespace kest4
