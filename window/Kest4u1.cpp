#include "Kest4u1.h"

#include "Controls.h"
#include "DeferredIconStyle.h"
#include "Faces.h"
#include "Layout.h"
#include "PhraseLabel.h"
#include "Texts.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>

using namespace kest4;

namespace {

// Messages stand 200 pixels right of and 130 below the window's top-left corner.
const QPoint kMessageOffset(200, 130);

const QColor kLime(0, 255, 0);

QColor buttonFace() {
    return QApplication::palette().color(QPalette::Button);
}

void setBackground(QWidget *widget, const QColor &colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
}

// Texts of the program and of the question file, which the session holds as UTF-8.
QString fromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

template <typename Control>
Control *controlNamed(const QHash<QString, QWidget *> &controls, const char *name) {
    auto *control = qobject_cast<Control *>(controls.value(QString::fromLatin1(name)));
    Q_ASSERT(control);
    return control;
}

} // namespace

TKest4f1::TKest4f1(QWidget *parent) : TKest4f1(std::make_shared<QtDesktop>(), parent) {}

TKest4f1::TKest4f1(std::shared_ptr<Desktop> desktop, QWidget *parent)
    : QMainWindow(parent), desktop_(std::move(desktop)) {
    // Before the menu bar is made: the bar's extension icon, hidden at its
    // width, is then read only if it ever shows (DeferredIconStyle.h).
    deferExtensionIcons();
    prepareFonts();
    buildWindow();
    buildMenu();
    FormCreate();
}

TKest4f1::~TKest4f1() = default;

void TKest4f1::buildWindow() {
    setObjectName(QStringLiteral("Kest4f1"));
    setWindowTitle(QStringLiteral("Kest4f1"));

    clientArea_ = new QScrollArea(this);
    clientArea_->setObjectName(QStringLiteral("ClientArea"));
    clientArea_->setFrameShape(QFrame::NoFrame);
    clientArea_->setFocusPolicy(Qt::NoFocus);
    clientArea_->setWidgetResizable(true);
    canvas_ = new Canvas;
    canvas_->setObjectName(QStringLiteral("Canvas"));
    canvas_->setFont(fontOf(Face::Window));
    setBackground(canvas_, buttonFace());
    clientArea_->setWidget(canvas_);
    setCentralWidget(clientArea_);

    const QHash<QString, QWidget *> c = buildControls(canvas_);
    lRtWrgBkGnd = controlNamed<TextLabel>(c, "lRtWrgBkGnd");
    laVer2 = controlNamed<TextLabel>(c, "laVer2");
    lVer1 = controlNamed<TextLabel>(c, "lVer1");
    lQ1 = controlNamed<PhraseLabel>(c, "lQ1");
    lQ2 = controlNamed<PhraseLabel>(c, "lQ2");
    lQ3 = controlNamed<PhraseLabel>(c, "lQ3");
    lQ4 = controlNamed<PhraseLabel>(c, "lQ4");
    lRightWrong = controlNamed<TextLabel>(c, "lRightWrong");
    laDBa = controlNamed<TextLabel>(c, "laDBa");
    laDBb = controlNamed<TextLabel>(c, "laDBb");
    laDBc = controlNamed<TextLabel>(c, "laDBc");
    laDBd = controlNamed<TextLabel>(c, "laDBd");
    laHelp1 = controlNamed<TextLabel>(c, "laHelp1");
    laHelp2 = controlNamed<TextLabel>(c, "laHelp2");
    laHelp3 = controlNamed<TextLabel>(c, "laHelp3");
    laHelp4 = controlNamed<TextLabel>(c, "laHelp4");
    laClickWhich = controlNamed<TextLabel>(c, "laClickWhich");
    laPrevQuestion = controlNamed<TextLabel>(c, "laPrevQuestion");
    laWrongInPrev = controlNamed<TextLabel>(c, "laWrongInPrev");
    Button1 = controlNamed<QPushButton>(c, "Button1");
    Button2 = controlNamed<QPushButton>(c, "Button2");
    Button3 = controlNamed<QPushButton>(c, "Button3");
    Button4 = controlNamed<QPushButton>(c, "Button4");
    pScoresEtc = controlNamed<Panel>(c, "pScoresEtc");
    Label2 = controlNamed<TextLabel>(c, "Label2");
    Label3 = controlNamed<TextLabel>(c, "Label3");
    Label4 = controlNamed<TextLabel>(c, "Label4");
    laPDone = controlNamed<TextLabel>(c, "laPDone");
    laClUsed = controlNamed<TextLabel>(c, "laClUsed");
    laPerRt = controlNamed<TextLabel>(c, "laPerRt");

    slots_ = {{
        {'A', Button1, lQ1, laHelp1, laDBa},
        {'B', Button2, lQ2, laHelp2, laDBb},
        {'C', Button3, lQ3, laHelp3, laDBc},
        {'D', Button4, lQ4, laHelp4, laDBd},
    }};

    // The panel keeps the button-face colour whatever the window's colour.
    setBackground(pScoresEtc, buttonFace());

    // A click on a slot's button or on its phrase answers the slot.
    const std::array<void (TKest4f1::*)(), 4> handlers = {
        &TKest4f1::Button1Click, &TKest4f1::Button2Click, &TKest4f1::Button3Click,
        &TKest4f1::Button4Click};
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        connect(slots_[i].button, &QPushButton::clicked, this, handlers[i]);
        connect(slots_[i].phrase, &PhraseLabel::clicked, this, handlers[i]);
    }
}

void TKest4f1::buildMenu() {
    MainMenu1 = menuBar();
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    mOptions1 = new QMenu(QString::fromLatin1(kOptionsMenuCaption), MainMenu1);
    mOptions1->setObjectName(QString::fromLatin1(kOptionsMenuName));
    mOptions1->menuAction()->setObjectName(QString::fromLatin1(kOptionsMenuName));

    const QHash<QString, void (TKest4f1::*)()> handlers = {
        {QStringLiteral("Startround1"), &TKest4f1::StartRoundClick},
        {QStringLiteral("mQuit1"), &TKest4f1::mQuit1Click},
        {QStringLiteral("mOmDbug1"), &TKest4f1::mOmDbug1Click},
        {QStringLiteral("ClickRight1"), &TKest4f1::ClickRight1Click},
        {QStringLiteral("ClickWrong1"), &TKest4f1::ClickWrong1Click},
        {QStringLiteral("mAbout2"), &TKest4f1::bAboutClick},
        {QStringLiteral("mHelp"), &TKest4f1::mHelpClick},
    };
    QHash<QString, QAction *> actions;
    bool optionsInBar = false;
    for (const MenuSpec &spec : windowMenu()) {
        const QString caption = QString::fromLatin1(spec.caption);
        QAction *action;
        if (spec.inOptions) {
            // The drop-down stands in the bar where its first item comes.
            if (!optionsInBar)
                MainMenu1->addMenu(mOptions1);
            optionsInBar = true;
            action = mOptions1->addAction(caption);
        } else {
            action = MainMenu1->addAction(caption);
        }
        action->setObjectName(QString::fromLatin1(spec.name));
        action->setCheckable(spec.inOptions);
        const auto handler = handlers.value(action->objectName());
        // A checkable item toggles itself when chosen; the commands decide
        // about check marks themselves, so the toggle is undone before they run.
        connect(action, &QAction::triggered, this, [this, action, handler](bool checked) {
            if (action->isCheckable())
                action->setChecked(!checked);
            (this->*handler)();
        });
        actions.insert(action->objectName(), action);
    }
    Startround1 = actions.value(QStringLiteral("Startround1"));
    mQuit1 = actions.value(QStringLiteral("mQuit1"));
    mOmDbug1 = actions.value(QStringLiteral("mOmDbug1"));
    ClickRight1 = actions.value(QStringLiteral("ClickRight1"));
    ClickWrong1 = actions.value(QStringLiteral("ClickWrong1"));
    mAbout2 = actions.value(QStringLiteral("mAbout2"));
    mHelp = actions.value(QStringLiteral("mHelp"));

    // The client area below the menu bar is the designed size.
    resize(kClientWidth, kClientHeight + MainMenu1->sizeHint().height());
}

void TKest4f1::FormCreate() {
    // Every run starts in ClickRight mode.
    ClickRight1->setChecked(true);
    SetClickRightMode();
    laVer2->setCaption(fromUtf8(kVersionDate));

    // The middle of the screen by the client area, halves rounded down.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QSize s = screen->geometry().size();
        move(s.width() / 2 - kClientWidth / 2, s.height() / 2 - kClientHeight / 2);
    }

    // The help file is looked for beside the program, whatever the current folder.
    helpFile_ = QCoreApplication::applicationDirPath() + QStringLiteral("/KEST4.HLP");
    qApp->setProperty("helpFile", helpFile_);

    // The clps, applied to the question-file defaults, with their messages
    // before the window is shown.
    const ClpOutcome clps = takeClps(desktop_->parameters(), '/');
    settings_ = clps.settings;
    for (const std::string &message : clps.messages)
        desktop_->showMessage(nullptr, QString::fromStdString(message), std::nullopt);

    // The file-open dialog opens in the question folder, after the clps.
    OpenDialog1.title = fromUtf8(kDialogTitle);
    OpenDialog1.nameFilters = {fromUtf8(kSetsFilter), fromUtf8(kAnyFileFilter)};
    OpenDialog1.initialFolder =
        QFile::decodeName(QByteArray::fromStdString(settings_.QuestionPath));

    // The design captions of the explanation labels never show.
    for (const AnswerSlot &slot : slots_)
        slot.help->setCaption(QString());

    // The About view is closed, and made when it is first opened.
    DBLabelsMakeHidden();

    setWindowTitle(fromUtf8(kCaptionTitle) + fromUtf8(kVersionDate));
    questionFile_.clear();
    pScoresEtc->setCaption(QString());

    // The one seeding of a run.
    session_.setRandomSource(std::make_unique<SeededRandom>(clockSeed()));

    // The window is designed in the button-face colour and shown in the
    // system's window colour.
    setBackground(canvas_, QApplication::palette().color(QPalette::Base));

    Button1->setFocus();
}

// --- Problems ------------------------------------------------------------------

void TKest4f1::HideHelps() {
    for (const AnswerSlot &slot : slots_)
        slot.help->hide();
}

void TKest4f1::ChooseAndDisplay() {
    session_.nextProblem();
    displayProblem();
}

// Shows the session's problem, or empty slots and why there is none.
void TKest4f1::displayProblem() {
    displaySlots();
    if (!session_.hasProblem())
        showAtMessagePlacement(QString::fromStdString(session_.whyNoProblem()));
}

// Writes the session's problem, or empty slots, into the four slots.
void TKest4f1::displaySlots() {
    HideHelps();
    for (std::size_t k = 0; k < slots_.size(); ++k) {
        const AnswerSlot &slot = slots_[k];
        const SlotContent &content = session_.slot(k);
        const QString phrase = fromUtf8(content.phrase);
        slot.id->setCaption(content.id < 0 ? fromUtf8(kNothingYet) : QString::number(content.id));
        slot.phrase->setPhrase(phrase);
        slot.help->setCaption(fromUtf8(content.explanation));
        slot.button->setAccessibleName(
            content.id < 0 ? QString(QLatin1Char(slot.letter))
                           : QStringLiteral("%1: %2").arg(QLatin1Char(slot.letter)).arg(phrase));
    }
}

// --- Judging and score --------------------------------------------------------------

void TKest4f1::answerSlot(std::size_t slot) {
    const ClickOutcome outcome = session_.click(slot);
    if (outcome.right) {
        ShowPrevProblem();
        Y();
    } else {
        N();
        slots_[slot].help->show();
    }
    UpAndDispScore();
}

void TKest4f1::setFeedback(const QColor &colour, std::string_view word) {
    setBackground(lRtWrgBkGnd, colour);
    setBackground(lRightWrong, colour);
    lRightWrong->setCaption(fromUtf8(word));
}

void TKest4f1::Y() {
    setFeedback(kLime, kRightClickWord);
    displayProblem();
}

void TKest4f1::N() {
    setFeedback(buttonFace(), kWrongClickWord);
}

void TKest4f1::ShowPrevProblem() {
    laPrevQuestion->setCaption(fromUtf8(session_.report().phrase));
    laWrongInPrev->setCaption(fromUtf8(session_.report().explanation));
}

void TKest4f1::InitScoresEtc() {
    session_.resetScore();
    laPerRt->setCaption(fromUtf8(kNothingYet));
}

void TKest4f1::UpAndDispScore() {
    laPDone->setCaption(QString::number(session_.score().ProblemsDone));
    laClUsed->setCaption(QString::number(session_.score().ClicksUsed));
    if (const std::optional<int> percent = session_.percentCorrect())
        laPerRt->setCaption(QString::number(*percent));
}

// --- Modes ---------------------------------------------------------------------------

void TKest4f1::setMode(const QuizMode &mode, QAction *checked, QAction *unchecked) {
    session_.setMode(mode);
    laClickWhich->setCaption(fromUtf8(mode.instruction));
    checked->setChecked(true);
    unchecked->setChecked(false);
}

void TKest4f1::SetClickRightMode() {
    setMode(kClickRight, ClickRight1, ClickWrong1);
}

void TKest4f1::SetClickWrongMode() {
    setMode(kClickWrong, ClickWrong1, ClickRight1);
}

void TKest4f1::chooseMode(void (TKest4f1::*setModeLetters)()) {
    // The report of the previous problem goes; the problem on screen is
    // abandoned for one of the chosen mode.
    session_.clearReport();
    ShowPrevProblem();
    (this->*setModeLetters)();
    ChooseAndDisplay();
}

void TKest4f1::ClickRight1Click() {
    chooseMode(&TKest4f1::SetClickRightMode);
}

void TKest4f1::ClickWrong1Click() {
    chooseMode(&TKest4f1::SetClickWrongMode);
}

// --- Window commands -----------------------------------------------------------------------

// The About view's text and its OK button, hidden; when open, the text fills
// the client area.
void TKest4f1::makeAboutView() {
    if (meAbout)
        return;
    const QHash<QString, QWidget *> c = buildAboutView(canvas_);
    meAbout = controlNamed<QPlainTextEdit>(c, "meAbout");
    bAboutHide = controlNamed<QPushButton>(c, "bAboutHide");
    // The About text, with the version line as its third line.
    QStringList about;
    for (const std::string_view line : kAboutLines)
        about << fromUtf8(line);
    about.insert(static_cast<qsizetype>(kVersionLineIndex), fromUtf8(versionLine()));
    meAbout->setPlainText(about.join(QLatin1Char('\n')));
    meAbout->viewport()->installEventFilter(this);
    canvas_->setFiller(meAbout);
    connect(bAboutHide, &QPushButton::clicked, this, &TKest4f1::bAboutHideClick);
}

void TKest4f1::bAboutClick() {
    makeAboutView();
    meAbout->show();
    bAboutHide->show();
    bAboutHide->setFocus();
    for (const AnswerSlot &slot : slots_)
        slot.button->setEnabled(false);
    pScoresEtc->hide();
}

void TKest4f1::bAboutHideClick() {
    if (meAbout) {
        meAbout->hide();
        bAboutHide->hide();
    }
    for (const AnswerSlot &slot : slots_)
        slot.button->setEnabled(true);
    pScoresEtc->show();
}

void TKest4f1::meAboutClick() {
    if (meAbout)
        meAbout->show();
}

bool TKest4f1::eventFilter(QObject *watched, QEvent *event) {
    if (meAbout && watched == meAbout->viewport() && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
        meAboutClick();
    return QMainWindow::eventFilter(watched, event);
}

void TKest4f1::mHelpClick() {
    desktop_->showHelp(this, helpFile_);
}

void TKest4f1::mQuit1Click() {
    close();
    endRequested_ = true;
    desktop_->requestEnd();
}

void TKest4f1::closeEvent(QCloseEvent *event) {
    // The window takes every close; one that comes while a file is read ends
    // the read, so the program ends at once.
    if (roundRunning_)
        endRequested_ = true;
    QMainWindow::closeEvent(event);
}

void TKest4f1::setControlsTakingInput(bool taking) {
    canvas_->setEnabled(taking);
}

void TKest4f1::setMenuTakingInput(bool taking) {
    for (QAction *action : MainMenu1->actions())
        if (action != mQuit1)
            action->setEnabled(taking);
}

void TKest4f1::mOmDbug1Click() {
    if (mOmDbug1->isChecked()) {
        mOmDbug1->setChecked(false);
        DBLabelsMakeHidden();
        return;
    }
    mOmDbug1->setChecked(true);
    DBLabelsMakeVis();
    showAtMessagePlacement(fromUtf8(kDebugNotice));
}

void TKest4f1::DBLabelsMakeVis() {
    for (const AnswerSlot &slot : slots_)
        slot.id->show();
}

void TKest4f1::DBLabelsMakeHidden() {
    for (const AnswerSlot &slot : slots_)
        slot.id->hide();
}

void TKest4f1::showAtMessagePlacement(const QString &text) {
    if (endRequested_)
        return;
    desktop_->showMessage(this, text, pos() + kMessageOffset);
}
