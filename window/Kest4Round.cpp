// The round flow of the window: the first round start, Start round, the
// choice of the question file and its load into the quiz session.
#include "Kest4u1.h"

#include "Controls.h"
#include "Texts.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QMenuBar>
#include <QPointer>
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

// What the learner does with mouse, keys, wheel, touch or pen.
bool isUserInput(QEvent::Type type) {
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::InputMethod:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::NativeGesture:
    case QEvent::Gesture:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

// While it lives, drops the learner's input to the window: its controls,
// their shortcuts and whatever is still queued for them. Only the menu bar
// takes input (Quit is its one command left enabled during a load), and
// other windows take theirs as ever: the progress dialog's Cancel. A close
// of the window is no input and passes.
class InputDrop : public QObject {
public:
    InputDrop(QWidget *window, QMenuBar *menuBar) : window_(window), menuBar_(menuBar) {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~InputDrop() override { QCoreApplication::instance()->removeEventFilter(this); }
    InputDrop(const InputDrop &) = delete;
    InputDrop &operator=(const InputDrop &) = delete;

    bool eventFilter(QObject *watched, QEvent *event) override {
        return isUserInput(event->type()) && inWindow(watched);
    }

private:
    // Whether `object` is the window, one of its controls or one of their
    // actions and shortcuts, outside the menu bar.
    bool inWindow(QObject *object) const {
        while (object && !object->isWidgetType())
            object = object->parent();
        for (auto *widget = static_cast<QWidget *>(object); widget;
             widget = widget->parentWidget()) {
            if (widget == menuBar_)
                return false;
            if (widget == window_)
                return true;
            // A dialog of its own, such as the progress dialog.
            if (widget->isWindow() && widget->windowType() != Qt::Popup)
                return false;
        }
        return false;
    }

    QWidget *window_;
    QMenuBar *menuBar_;
};

// Delivers what is pending. The window system reads input as it comes and
// passes it on a turn of the event loop later, so the loop turns until a
// turn finds nothing to deliver: at least twice, and at most ten times (a
// timer that always fires ends it).
void deliverPending() {
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
    if (!dispatcher)
        return;
    for (int turn = 0; turn < 10; ++turn)
        if (!dispatcher->processEvents(QEventLoop::AllEvents) && turn > 0)
            break;
}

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

    if (!roundNeedsFile(session_.loaded(), settings_.DirectFile)) {
        ChooseAndDisplay();
        return;
    }
    RoundOutcome outcome = ChooseQuestionFile();
    if (outcome == RoundOutcome::Ready)
        outcome = LoadPhraseFile();
    if (outcome == RoundOutcome::Ready)
        return;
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
    bool setOut = false;
    {
        // While the file is read, only the progress dialog's Cancel, a close
        // of the window and Quit are taken. What the learner does in the
        // window meanwhile is dropped, also what is still queued when the
        // read ends: it was aimed at the problem on screen before, not at
        // the new round's.
        const InputDrop dropInput(this, MainMenu1);
        const QPointer<QWidget> focused = focusWidget();
        setControlsTakingInput(false);
        setMenuTakingInput(false);
        {
            const std::unique_ptr<LoadProgress> shown = desktop_->startLoadProgress(
                this, QString::fromStdString(displayName(questionFile_)));
            RoundReadProgress progress(*shown, endRequested_);
            read = desktop_->readPhraseFile(questionFile_, &progress);
        }
        // The controls are enabled before the window is painted again (the
        // input queued for them is dropped all the same); the menu's commands
        // only once the queued input is gone.
        setControlsTakingInput(true);
        // A list that is fit to play is set out at once, its first problem
        // on screen before the window is painted again: the window is never
        // painted with the round before, nor at start-up with its design
        // captions. (Why a list gives no problem is told once the queued
        // input is gone, so that none of it reaches the message.)
        if (read.status == PhraseFileRead::Status::Loaded && !endRequested_) {
            session_.replaceList(std::move(read.list));
            if (ValidatePhraseList(session_.list())) {
                session_.nextProblem();
                displaySlots();
                setOut = true;
            }
        }
        // The input queued during the read is delivered, to be dropped, and
        // the window repaints, where the progress dialog was and what changed.
        deliverPending();
        // Disabled, the controls lost the focus, and a dropped press from the
        // window system may still have given it to what it pressed: it goes
        // back where it was.
        QWidget *const now = focusWidget();
        if (focused && focused != now && focused->isEnabled() &&
            (!now || canvas_->isAncestorOf(now)))
            focused->setFocus();
        setMenuTakingInput(true);
    }
    // Quit or a close of the window may come as late as that.
    if (endRequested_)
        return RoundOutcome::Ended;
    switch (read.status) {
    case PhraseFileRead::Status::NotFound:
        return RoundOutcome::NotFound;
    case PhraseFileRead::Status::Failed:
        // Nothing of the list changes and no round starts on it.
        desktop_->showError(this, QString::fromStdString(read.error));
        return RoundOutcome::Unreadable;
    case PhraseFileRead::Status::Stopped:
        return RoundOutcome::Cancelled;
    case PhraseFileRead::Status::Loaded:
        break;
    }
    if (!setOut)
        return RoundOutcome::BadData;
    if (!session_.hasProblem())
        showAtMessagePlacement(QString::fromStdString(session_.whyNoProblem()));
    return RoundOutcome::Ready;
}
