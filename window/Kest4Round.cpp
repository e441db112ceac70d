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
    if (roundNeedsFile(!questionFile_.isEmpty(), settings_.DirectFile)) {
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
        questionFile_ = QString::fromStdString(settings_.QuestionPath + settings_.QuestionFileName);
        if (isRegularFile(QFile::encodeName(questionFile_).toStdString()))
            return RoundOutcome::Ready;
        desktop_->showMessage(
            this, QString::fromStdString(directFileMissingMessage(questionFile_.toStdString())),
            std::nullopt);
        // Once the end is requested nothing further reaches the user.
        endRequested_ = true;
        desktop_->requestEnd();
        return RoundOutcome::Ended;
    }
    OpenDialog1.fileName = QString::fromStdString(settings_.QuestionFileName);
    const std::optional<QString> chosen = desktop_->chooseFile(this, OpenDialog1);
    if (!chosen)
        return RoundOutcome::Cancelled;
    questionFile_ = *chosen;
    return RoundOutcome::Ready;
}

RoundOutcome TKest4f1::LoadPhraseFile() {
    PhraseFileRead read = desktop_->readPhraseFile(questionFile_);
    switch (read.status) {
    case PhraseFileRead::Status::NotFound:
        return RoundOutcome::NotFound;
    case PhraseFileRead::Status::Failed:
        // Nothing of the list changes and no round starts on it.
        desktop_->showError(this, QString::fromLocal8Bit(read.error.c_str()));
        return RoundOutcome::Unreadable;
    case PhraseFileRead::Status::Loaded:
        break;
    }
    session_.replaceList(std::move(read.list));
    // Let the window repaint, but take no click or command until the round
    // has started.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    return ValidatePhraseList(session_.list()) ? RoundOutcome::Ready : RoundOutcome::BadData;
}
