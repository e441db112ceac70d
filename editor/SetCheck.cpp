// The background check of the text being edited.

#include "SetCheck.h"

#include <QtConcurrent/QtConcurrentRun>

#include <chrono>

namespace kest4 {

namespace {

// Which phrase ID each file line holds, as the drill numbers them.
class LineIds : public LineObserver {
public:
    void line(const FileLineEvent &e) override {
        if (ids.size() < e.fileLine)
            ids.resize(static_cast<std::size_t>(e.fileLine), -1);
        ids[static_cast<std::size_t>(e.fileLine - 1)] = e.id;
    }
    std::vector<std::int32_t> ids;
};

} // namespace

std::shared_ptr<const SetCheckResult> checkText(const SetText &opened, const std::string &shown,
                                                std::uint64_t generation) {
    const auto begin = std::chrono::steady_clock::now();
    auto result = std::make_shared<SetCheckResult>();
    result->generation = generation;
    SetText text = opened;
    text.setShownText(shown);
    result->savedAsUtf8 = !text.unencodable().empty();
    const std::string bytes = result->savedAsUtf8 ? text.bytesAsUtf8() : text.bytes();
    result->inspection = inspectText(bytes);
    LineIds ids;
    result->list = cleanPhraseText(bytes, &ids);
    result->idOfLine = std::move(ids.ids);
    result->milliseconds =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin)
            .count();
    return result;
}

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
