// The background check of the text being edited.

#include "SetCheck.h"

#include <QtConcurrent/QtConcurrentRun>

namespace kest4 {

SetCheck::SetCheck(QObject *parent) : QObject(parent) {
    timer_.setSingleShot(true);
    timer_.setInterval(400);
    connect(&timer_, &QTimer::timeout, this, &SetCheck::start);
    connect(&watcher_, &QFutureWatcherBase::finished, this, &SetCheck::finished);
}

SetCheck::~SetCheck() {
    // A check still running holds copies only; it is waited for, not stopped.
    watcher_.waitForFinished();
}

void SetCheck::request() {
    ++generation_;
    waiting_ = true;
    timer_.start();
}

void SetCheck::requestNow() {
    request();
    timer_.stop();
    start();
}

void SetCheck::start() {
    if (!waiting_ || watcher_.isRunning() || !source_)
        return; // started when the running check ends
    waiting_ = false;
    emit started();
    // The text is copied here (a QString shares its data until it is
    // changed) and made into bytes on the other thread.
    const Snapshot snapshot = source_();
    const std::uint64_t generation = generation_;
    watcher_.setFuture(QtConcurrent::run([snapshot, generation] {
        return checkText(*snapshot.opened, snapshot.shown.toStdString(), generation);
    }));
}

void SetCheck::finished() {
    const std::shared_ptr<const SetCheckResult> result = watcher_.result();
    if (result && result->generation == generation_)
        emit checked(result);
    if (waiting_ && !timer_.isActive())
        start();
}

} // namespace kest4
