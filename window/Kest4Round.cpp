// The round flow of the window: the first round start, Start round, the
// choice of the question file and its load into the quiz session.
#include "Kest4u1.h"

#include "Texts.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QScopedValueRollback>

using namespace kest4;

namespace {
const QEvent::Type kFirstRound = static_cast<QEvent::Type>(QEvent::registerEventType());
}

// --- The first round -------------------------------------------------------

void TKest4f1::showEvent(QShowEvent *event) {
    QMainWindow::showEvent(event);
    queueFirstRound();
}

void TKest4f1::changeEvent(QEvent *event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        queueFirstRound();
}

void TKest4f1::queueFirstRound() {
    // Once per run: on the first show or the first activation, whichever
    // comes first (without a window manager the window may never become
    // active). Posted, so that no dialog opens inside the event that shows
    // the window; ahead of the first paint, so that the window is not painted
    // with its design captions only to be painted again with the problem.
    if (firstRoundQueued_)
        return;
    firstRoundQueued_ = true;
    QCoreApplication::postEvent(this, new QEvent(kFirstRound), Qt::HighEventPriority);
}

bool TKest4f1::event(QEvent *event) {
    if (event->type() == kFirstRound) {
        FormActivate();
        return true;
    }
    return QMainWindow::event(event);
}

void TKest4f1::FormActivate() {
    StartRoundClick();
}

// --- Round start -------------------------------------------------------------

namespace {

// Passes the read's progress on to what the learner sees, and stops the read
// when the learner cancels or the program is to end.
class RoundReadProgress : public ReadProgress {
public:
    RoundReadProgress(LoadProgress &shown, const bool &endRequested)
        : shown_(shown), endRequested_(endRequested) {}
    bool carryOn(std::uint64_t bytesRead, std::uint64_t fileBytes) override {
        return shown_.update(bytesRead, fileBytes) && !endRequested_;
    }

private:
    LoadProgress &shown_;
    const bool &endRequested_;
};

} // namespace

void TKest4f1::StartRoundClick() {
    // Events handled during a load take no user input, but a round start must
    // never begin inside another: it would replace the list mid-load.
    if (roundRunning_ || endRequested_)
        return;
    QScopedValueRollback<bool> running(roundRunning_, true);

    InitScoresEtc();
    UpAndDispScore();
    setFeedback(QApplication::palette().color(QPalette::Button), kGreeting);

    RoundOutcome outcome = RoundOutcome::Ready;
    if (roundNeedsFile(session_.loaded(), settings_.DirectFile)) {
        outcome = ChooseQuestionFile();
        if (outcome == RoundOutcome::Ready)
            outcome = LoadPhraseFile();
    }
    if (outcome == RoundOutcome::Ready) {
        ChooseAndDisplay();
        return;
    }
    for (const std::string &message : outcomeMessages(outcome))
        showAtMessagePlacement(QString::fromStdString(message));
}

RoundOutcome TKest4f1::ChooseQuestionFile() {
    if (settings_.DirectFile) {
        questionFile_ = settings_.QuestionPath + settings_.QuestionFileName;
        // A file that is there but cannot be reached is the load's to report.
        if (desktop_->checkPhraseFile(questionFile_).result != FileCheck::Result::NotFound)
            return RoundOutcome::Ready;
        desktop_->showMessage(
            this, QString::fromStdString(directFileMissingMessage(displayName(questionFile_))),
            std::nullopt);
        // Once the end is requested nothing further reaches the user.
        endRequested_ = true;
        desktop_->requestEnd();
        return RoundOutcome::Ended;
    }
    OpenDialog1.fileName = QFile::decodeName(QByteArray::fromStdString(settings_.QuestionFileName));
    const std::optional<std::string> chosen = desktop_->chooseFile(this, OpenDialog1);
    if (!chosen)
        return RoundOutcome::Cancelled;
    questionFile_ = *chosen;
    return RoundOutcome::Ready;
}

RoundOutcome TKest4f1::LoadPhraseFile() {
    PhraseFileRead read;
    {
        // While the file is read, only the progress dialog's Cancel, a close
        // of the window and Quit are taken.
        const std::unique_ptr<LoadProgress> shown = desktop_->startLoadProgress(
            this, QString::fromStdString(displayName(questionFile_)));
        RoundReadProgress progress(*shown, endRequested_);
        setTakingInput(false);
        read = desktop_->readPhraseFile(questionFile_, &progress);
        setTakingInput(true);
    }
    switch (read.status) {
    case PhraseFileRead::Status::NotFound:
        return RoundOutcome::NotFound;
    case PhraseFileRead::Status::Failed:
        // Nothing of the list changes and no round starts on it.
        desktop_->showError(this, QString::fromStdString(read.error));
        return RoundOutcome::Unreadable;
    case PhraseFileRead::Status::Stopped:
        return endRequested_ ? RoundOutcome::Ended : RoundOutcome::Cancelled;
    case PhraseFileRead::Status::Loaded:
        break;
    }
    session_.replaceList(std::move(read.list));
    // Let the window repaint, but take no click or command until the round
    // has started.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    return ValidatePhraseList(session_.list()) ? RoundOutcome::Ready : RoundOutcome::BadData;
}
