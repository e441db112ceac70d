#include "Kest4u1.h"

#include "Controls.h"
#include "PhraseLine.h"
#include "Problem.h"
#include "QuizMode.h"

#include <QAction>
#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QFont>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

using namespace kest4;

namespace {

// The client area the layout was designed for: the visible controls reach to
// 721 x 520 inside it.
constexpr int kClientWidth = 731;
constexpr int kClientHeight = 549;

// Messages stand 200 pixels right of and 130 below the window's top-left corner.
const QPoint kMessageOffset(200, 130);

const QColor kLime(0, 255, 0);

const QString kVersionLine =
    QString(23, ' ') + QStringLiteral("KEST4 version: ") + kVersionDate + QStringLiteral(".      ");

// Lines of the About text beside the OK button begin with 23 blanks so that
// their text starts clear of it; start-up inserts the version line as the
// third line.
const QStringList kAboutLines = {
    QString(23, ' ') + QStringLiteral("KEST4: spot the faulty phrase"),
    QString(23, ' ') + QStringLiteral("A drill for learners of written English"),
    QString(),
    QStringLiteral(
        "How to play. Four phrases stand in the slots A to D. In ClickRight mode (the default) "
        "click the one phrase that has no fault among three faulty ones; in ClickWrong mode click "
        "the one faulty phrase among three right ones. Click its letter button or the phrase "
        "itself."),
    QString(),
    QStringLiteral("A right click shows \"Yes!\" and the next problem. A wrong click shows \"No!\" "
                   "and, under the phrase you clicked, what the author of the question set says "
                   "about it."),
    QString(),
    QStringLiteral("The score panel counts the problems you have done and the clicks you have "
                   "used; from the fourth problem on it shows the percentage of your clicks that "
                   "were right."),
    QString(),
    QStringLiteral("Start round asks for a question file and starts the count again. Options "
                   "switches between ClickRight and ClickWrong; Debug shows the ID number of each "
                   "phrase, so that you can report one that seems wrongly marked. Help explains "
                   "how to write question files of your own."),
    QString(),
    QStringLiteral("Click OK to go back to the problem."),
};

// Fonts the layout names, and close matches for systems without them.
void installFontSubstitutes() {
    static bool done = false;
    if (done)
        return;
    done = true;
    QFont::insertSubstitution(QStringLiteral("Times New Roman"),
                              QStringLiteral("Liberation Serif"));
    QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
    QFont::insertSubstitution(QStringLiteral("BlackChancery"), QStringLiteral("Z003"));
    QFont::insertSubstitution(QStringLiteral("System"), QStringLiteral("DejaVu Sans"));
}

QFont fontOf(const QString &family, int pixelHeight, bool bold = false, bool italic = false) {
    QFont font(family);
    font.setPixelSize(pixelHeight);
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

// A font for the program's own words only (ASCII): it needs no fallback
// fonts for other scripts, which saves working them out at start-up.
QFont ownWordsFont(QFont font) {
    font.setStyleStrategy(QFont::NoFontMerging);
    return font;
}

QFont windowFont() {
    return fontOf(QStringLiteral("System"), 13);
}

QColor buttonFace() {
    return QApplication::palette().color(QPalette::Button);
}

void setBackground(QWidget *widget, const QColor &colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
}

void setTextColour(QWidget *widget, const QColor &colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    widget->setPalette(palette);
}

void setCaption(QLabel *label, const QString &text) {
    if (auto *sized = qobject_cast<TextLabel *>(label))
        sized->setCaption(text);
    else
        label->setText(text);
}

// The program's own texts, which are ASCII.
QString text(std::string_view ascii) {
    return QString::fromLatin1(ascii.data(), static_cast<qsizetype>(ascii.size()));
}

QString shown(std::string_view bytes, TextEncoding encoding) {
    return QString::fromStdString(displayText(bytes, encoding));
}

} // namespace

TKest4f1::TKest4f1(QWidget *parent) : QMainWindow(parent), desktop_(Desktop::current()) {
    installFontSubstitutes();
    buildControls();
    buildMenu();
    FormCreate();
}

TKest4f1::~TKest4f1() = default;

void TKest4f1::setRandomSource(std::unique_ptr<RandomSource> random) {
    random_ = std::move(random);
}

std::array<QLabel *, 4> TKest4f1::phraseLabels() const {
    return {lQ1, lQ2, lQ3, lQ4};
}
std::array<QPushButton *, 4> TKest4f1::buttons() const {
    return {Button1, Button2, Button3, Button4};
}
std::array<QLabel *, 4> TKest4f1::helpLabels() const {
    return {laHelp1, laHelp2, laHelp3, laHelp4};
}
std::array<QLabel *, 4> TKest4f1::idLabels() const {
    return {laDBa, laDBb, laDBc, laDBd};
}

void TKest4f1::buildControls() {
    setObjectName(QStringLiteral("Kest4f1"));
    setWindowTitle(QStringLiteral("Kest4f1"));

    clientArea_ = new QScrollArea(this);
    clientArea_->setObjectName(QStringLiteral("ClientArea"));
    clientArea_->setFrameShape(QFrame::NoFrame);
    clientArea_->setFocusPolicy(Qt::NoFocus);
    clientArea_->setWidgetResizable(true);
    canvas_ = new Canvas;
    canvas_->setObjectName(QStringLiteral("Canvas"));
    canvas_->setFont(windowFont());
    setBackground(canvas_, buttonFace());
    clientArea_->setWidget(canvas_);
    setCentralWidget(clientArea_);

    std::vector<QLabel *> labels;
    const auto label = [&](const char *name, QRect geometry, const QString &text, bool sizedToText,
                           QWidget *parent = nullptr) {
        auto *l = new TextLabel(parent ? parent : canvas_);
        l->setObjectName(QString::fromLatin1(name));
        l->setTextFormat(Qt::PlainText);
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        l->setAutoFillBackground(true);
        l->setFocusPolicy(Qt::NoFocus);
        l->setSizedToText(sizedToText);
        l->setGeometry(geometry);
        setCaption(l, text);
        labels.push_back(l);
        return l;
    };
    const auto phraseLabel = [&](const char *name, QPoint at, const QString &text) {
        auto *l = new ClickLabel(canvas_);
        l->setObjectName(QString::fromLatin1(name));
        l->setTextFormat(Qt::PlainText);
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        l->setAutoFillBackground(true);
        l->setFocusPolicy(Qt::NoFocus);
        l->setWordWrap(true);
        l->setFont(fontOf(QStringLiteral("Times New Roman"), 21));
        setTextColour(l, Qt::black);
        l->setGeometry(QRect(at, QSize(620, 48)));
        l->setText(text);
        labels.push_back(l);
        return l;
    };

    // Creation order: later controls lie above earlier ones.
    lRtWrgBkGnd = label("lRtWrgBkGnd", {192, 16, 97, 16}, QString(), false);
    laVer2 = label("laVer2", {32, 64, 41, 16}, QStringLiteral("laVer2"), true);
    lVer1 = label("lVer1", {32, 40, 53, 16}, QStringLiteral("Version:"), true);
    lQ1 = phraseLabel("lQ1", {57, 100}, QStringLiteral("<Option 1>"));
    lQ2 = phraseLabel("lQ2", {57, 195}, QStringLiteral("<Option 2>"));
    lQ3 = phraseLabel("lQ3", {57, 289}, QStringLiteral("<Option 3>"));
    lQ4 = phraseLabel("lQ4", {57, 384}, QStringLiteral("<Option 4>"));
    lRightWrong = label("lRightWrong", {192, 32, 97, 33}, QString(), false);
    lRightWrong->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    lRightWrong->setFont(ownWordsFont(fontOf(QStringLiteral("BlackChancery"), 24)));
    setTextColour(lRightWrong, Qt::black);

    const QFont idFont = fontOf(QStringLiteral("Arial"), 12);
    laDBa = label("laDBa", {16, 144, 18, 15}, QStringLiteral("- - -"), true);
    laDBb = label("laDBb", {16, 244, 18, 15}, QStringLiteral("- - -"), true);
    laDBc = label("laDBc", {16, 340, 18, 15}, QStringLiteral("- - -"), true);
    laDBd = label("laDBd", {16, 416, 18, 15}, QStringLiteral("- - -"), true);
    for (QLabel *l : idLabels()) {
        l->setFont(idFont);
        setTextColour(l, Qt::black);
    }
    laHelp1 = label("laHelp1", {57, 152, 54, 16}, QStringLiteral("<Help1>"), true);
    laHelp2 = label("laHelp2", {57, 247, 54, 16}, QStringLiteral("<Help2>"), true);
    laHelp3 = label("laHelp3", {57, 341, 58, 16}, QStringLiteral("<Help 3>"), true);
    laHelp4 = label("laHelp4", {57, 436, 54, 16}, QStringLiteral("<Help4>"), true);
    laClickWhich = label("laClickWhich", {200, 464, 258, 23},
                         QStringLiteral("Click the one that has no fault"), true);
    laClickWhich->setFont(ownWordsFont(fontOf(QStringLiteral("Times New Roman"), 21, false, true)));
    setTextColour(laClickWhich, Qt::black);
    laPrevQuestion = label("laPrevQuestion", {16, 488, 689, 16}, QString(), false);
    laPrevQuestion->setFont(fontOf(QStringLiteral("System"), 13, true));
    laWrongInPrev = label("laWrongInPrev", {16, 504, 705, 16}, QString(), false);

    // The phrase list lives in the engine; no hidden line store is needed.

    const auto button = [&](const char *name, QRect geometry, const QString &text) {
        auto *b = new QPushButton(text, canvas_);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        b->setDefault(false);
        b->setFocusPolicy(Qt::StrongFocus);
        b->setGeometry(geometry);
        return b;
    };
    Button1 = button("Button1", {16, 100, 25, 25}, QStringLiteral("A"));
    Button2 = button("Button2", {16, 192, 25, 25}, QStringLiteral("B"));
    Button3 = button("Button3", {16, 292, 25, 25}, QStringLiteral("C"));
    Button4 = button("Button4", {16, 384, 25, 25}, QStringLiteral("D"));

    meAbout = new QPlainTextEdit(canvas_);
    meAbout->setObjectName(QStringLiteral("meAbout"));
    meAbout->setReadOnly(true);
    meAbout->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    meAbout->setFocusPolicy(Qt::StrongFocus);
    meAbout->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    meAbout->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    meAbout->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    meAbout->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    meAbout->setGeometry(512, 176, 689, 337);
    meAbout->viewport()->installEventFilter(this);

    bAboutHide = button("bAboutHide", {8, 8, 57, 49}, QStringLiteral("OK"));

    pScoresEtc = new Panel(canvas_);
    pScoresEtc->setObjectName(QStringLiteral("pScoresEtc"));
    pScoresEtc->setGeometry(328, 8, 385, 65);
    pScoresEtc->setCaption(QStringLiteral("pScoresEtc"));
    pScoresEtc->setFocusPolicy(Qt::NoFocus);
    setBackground(pScoresEtc, buttonFace());
    const auto scoreLabel = [&](const char *name, QRect geometry, const QString &text) {
        QLabel *l = label(name, geometry, text, false, pScoresEtc);
        l->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        return l;
    };
    Label2 = scoreLabel("Label2", {8, 8, 113, 18}, QStringLiteral("Problems Done"));
    Label3 = scoreLabel("Label3", {128, 8, 89, 18}, QStringLiteral("Clicks Used"));
    Label4 = scoreLabel("Label4", {224, 8, 145, 18}, QStringLiteral("Percent Correct Clicks"));
    laPDone = scoreLabel("laPDone", {40, 24, 42, 16}, QStringLiteral("0"));
    laClUsed = scoreLabel("laClUsed", {152, 24, 42, 16}, QStringLiteral("0"));
    laPerRt = scoreLabel("laPerRt", {280, 24, 42, 16}, QStringLiteral("xxx"));

    // Labels are drawn beneath every button, text control and panel; among
    // themselves they keep their creation order.
    for (auto it = labels.rbegin(); it != labels.rend(); ++it)
        (*it)->lower();

    // Tab order: OK, the About text, then the four letter buttons.
    setTabOrder(bAboutHide, meAbout);
    setTabOrder(meAbout, Button1);
    setTabOrder(Button1, Button2);
    setTabOrder(Button2, Button3);
    setTabOrder(Button3, Button4);

    const std::array<void (TKest4f1::*)(), 4> handlers = {
        &TKest4f1::Button1Click, &TKest4f1::Button2Click, &TKest4f1::Button3Click,
        &TKest4f1::Button4Click};
    const std::array<ClickLabel *, 4> clickLabels = {lQ1, lQ2, lQ3, lQ4};
    for (std::size_t i = 0; i < 4; ++i) {
        connect(buttons()[i], &QPushButton::clicked, this, handlers[i]);
        connect(clickLabels[i], &ClickLabel::clicked, this, handlers[i]);
    }
    connect(bAboutHide, &QPushButton::clicked, this, &TKest4f1::bAboutHideClick);
}

void TKest4f1::buildMenu() {
    MainMenu1 = menuBar();
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));

    // A checkable item toggles itself when chosen; the commands decide about
    // check marks themselves, so the toggle is undone before they run.
    const auto command = [this](QAction *action, void (TKest4f1::*handler)()) {
        connect(action, &QAction::triggered, this, [this, action, handler](bool checked) {
            if (action->isCheckable())
                action->setChecked(!checked);
            (this->*handler)();
        });
    };
    const auto entry = [&](const char *name, const QString &caption, void (TKest4f1::*handler)()) {
        QAction *action = MainMenu1->addAction(caption);
        action->setObjectName(QString::fromLatin1(name));
        command(action, handler);
        return action;
    };

    Startround1 =
        entry("Startround1", QStringLiteral("&Start round   "), &TKest4f1::StartRoundClick);
    mQuit1 = entry("mQuit1", QStringLiteral("&Quit      "), &TKest4f1::mQuit1Click);

    mOptions1 = MainMenu1->addMenu(QStringLiteral("&Options    "));
    mOptions1->setObjectName(QStringLiteral("mOptions1"));
    mOptions1->menuAction()->setObjectName(QStringLiteral("mOptions1"));
    const auto item = [&](const char *name, const QString &caption, void (TKest4f1::*handler)()) {
        QAction *action = mOptions1->addAction(caption);
        action->setObjectName(QString::fromLatin1(name));
        action->setCheckable(true);
        command(action, handler);
        return action;
    };
    mOmDbug1 = item("mOmDbug1", QStringLiteral("Debug"), &TKest4f1::mOmDbug1Click);
    ClickRight1 = item("ClickRight1", QStringLiteral("ClickRight"), &TKest4f1::ClickRight1Click);
    ClickWrong1 = item("ClickWrong1", QStringLiteral("ClickWrong"), &TKest4f1::ClickWrong1Click);

    mAbout2 = entry("mAbout2", QStringLiteral("&About      "), &TKest4f1::bAboutClick);
    mHelp = entry("mHelp", QStringLiteral("&Help"), &TKest4f1::mHelpClick);

    // The client area below the menu bar is the designed size.
    resize(kClientWidth, kClientHeight + MainMenu1->sizeHint().height());
}

void TKest4f1::FormCreate() {
    // 1. Every run starts in ClickRight mode.
    ClickRight1->setChecked(true);
    SetClickRightMode();
    // 2.
    setCaption(laVer2, QString::fromLatin1(kVersionDate));
    // 3. The middle of the screen by the client area, halves rounded down.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QSize s = screen->geometry().size();
        const int top = s.height() / 2 - kClientHeight / 2;
        const int left = s.width() / 2 - kClientWidth / 2;
        move(left, top);
    }
    // 4, 5. The help file is looked for beside the program.
    programFolder_ = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    helpFile_ = programFolder_ + QStringLiteral("KEST4.HLP");
    qApp->setProperty("helpFile", helpFile_);
    // 6.
    settings_ = defaultQuestionSettings('/');
    // 8, 9. The version line becomes the About text's third line.
    QStringList about = kAboutLines;
    about.insert(2, kVersionLine);
    meAbout->setPlainText(about.join(QLatin1Char('\n')));
    // 10. The clps, with their messages before the window is shown.
    std::vector<std::string> parameters;
    for (const QString &argument : desktop_->arguments())
        parameters.push_back(argument.toStdString());
    const ClpOutcome clps = takeClps(parameters, '/');
    settings_ = clps.settings;
    for (const std::string &message : clps.messages)
        desktop_->showMessage(nullptr, QString::fromStdString(message), std::nullopt);
    // 11.
    OpenDialog1.title = QStringLiteral("Select a question set");
    OpenDialog1.nameFilters = {QStringLiteral("KEST4*.T* files (KEST4*.T*)"),
                               QStringLiteral("Any file (*.*) (*)")};
    OpenDialog1.initialFolder = QString::fromStdString(settings_.QuestionPath);
    // 12.
    for (QLabel *l : helpLabels())
        setCaption(l, QString());
    // 13, 14. The About text fills the client area whenever it is shown.
    meAbout->hide();
    canvas_->setFiller(meAbout);
    bAboutHide->hide();
    // 15.
    DBLabelsMakeHidden();
    // 16.
    QCoreApplication::setApplicationName(QStringLiteral("KEST4"));
    setWindowTitle(QStringLiteral("KEST4 - spot the faulty phrase - ") + kVersionDate);
    // 17.
    questionFile_.clear();
    // 18.
    pScoresEtc->setCaption(QString());
    // 19. The one seeding of a run.
    if (!random_)
        random_ = std::make_unique<SeededRandom>(clockSeed());
    // 20. The window is designed in the button-face colour and shown in the
    // system's window colour.
    setBackground(canvas_, QApplication::palette().color(QPalette::Base));

    Button1->setFocus();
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

namespace {
const QEvent::Type kFirstRound = static_cast<QEvent::Type>(QEvent::registerEventType());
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
    setFeedback(buttonFace(), QStringLiteral("Hi!"));
    outcome_ = RoundOutcome::Ready;

    if (roundNeedsFile(!questionFile_.isEmpty(), settings_.DirectFile)) {
        ChooseQuestionFile();
        // Once the end is requested nothing further reaches the user.
        if (endRequested_)
            return;
        if (outcome_ == RoundOutcome::Ready && !LoadPhraseFile())
            return;
    }
    if (outcome_ == RoundOutcome::Ready) {
        ChooseAndDisplay();
        return;
    }
    for (const std::string &message : outcomeMessages(outcome_))
        showAtMessagePlacement(QString::fromStdString(message));
}

void TKest4f1::ChooseQuestionFile() {
    if (settings_.DirectFile) {
        questionFile_ = QString::fromStdString(settings_.QuestionPath + settings_.QuestionFileName);
        if (!isRegularFile(QFile::encodeName(questionFile_).toStdString())) {
            desktop_->showMessage(
                this, QString::fromStdString(directFileMissingMessage(questionFile_.toStdString())),
                std::nullopt);
            endRequested_ = true;
            desktop_->requestEnd();
        }
        return;
    }
    OpenDialog1.fileName = QString::fromStdString(settings_.QuestionFileName);
    if (const std::optional<QString> chosen = desktop_->chooseFile(this, OpenDialog1))
        questionFile_ = *chosen;
    else
        outcome_ = RoundOutcome::Cancelled;
}

bool TKest4f1::LoadPhraseFile() {
    PhraseFileRead read = desktop_->readPhraseFile(questionFile_);
    switch (read.status) {
    case PhraseFileRead::Status::NotFound:
        outcome_ = RoundOutcome::NotFound;
        return true;
    case PhraseFileRead::Status::Failed:
        // Nothing of the list changes and no round starts on it.
        desktop_->showError(this, QString::fromLocal8Bit(read.error.c_str()));
        return false;
    case PhraseFileRead::Status::Loaded:
        break;
    }
    phraseList_ = std::move(read.list);
    listLoaded_ = true;
    // Let the window repaint, but take no click or command until the round
    // has started.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    if (!ValidatePhraseList(phraseList_))
        outcome_ = RoundOutcome::BadData;
    return true;
}

// --- Problems ------------------------------------------------------------------

void TKest4f1::HideHelps() {
    for (QLabel *l : helpLabels())
        l->hide();
}

void TKest4f1::ChooseAndDisplay() {
    HideHelps();
    const std::optional<Problem> problem =
        formProblem(phraseList_, targetLetter_, otherLetter_, *random_);
    if (!problem) {
        // No problem of the other mode may stay on screen to be judged
        // against the new target.
        clearSlots();
        const QuizMode &mode = targetLetter_ == 'w' ? kClickWrong : kClickRight;
        showAtMessagePlacement(QString::fromStdString(
            cannotPlayMessage(mode, phraseList_.countOfKind(targetLetter_),
                              phraseList_.countOfKind(otherLetter_), listLoaded_)));
        return;
    }

    const QString byDefault = text(defaultExplanation(targetLetter_));
    for (QLabel *l : helpLabels())
        setCaption(l, byDefault);

    static const char kSlotLetters[] = "ABCD";
    for (std::size_t slot = 0; slot < 4; ++slot) {
        const std::int32_t x = problem->lineOfSlot[slot];
        setCaption(idLabels()[slot], QString::number(x));
        const PhraseParts parts = splitPhraseLine(phraseList_.line(x));
        slotKind_[slot] = parts.kind;
        const QString phrase = shown(parts.phrase, phraseList_.encoding());
        setCaption(phraseLabels()[slot], phrase);
        if (!parts.explanation.empty())
            setCaption(helpLabels()[slot], shown(parts.explanation, phraseList_.encoding()));
        buttons()[slot]->setAccessibleName(
            QStringLiteral("%1: %2").arg(kSlotLetters[slot]).arg(phrase));
    }
}

void TKest4f1::clearSlots() {
    static const char kSlotLetters[] = "ABCD";
    for (std::size_t slot = 0; slot < 4; ++slot) {
        setCaption(phraseLabels()[slot], QString());
        setCaption(helpLabels()[slot], QString());
        setCaption(idLabels()[slot], QStringLiteral("- - -"));
        slotKind_[slot] = '\0';
        buttons()[slot]->setAccessibleName(QString(QLatin1Char(kSlotLetters[slot])));
    }
}

// --- Judging and score --------------------------------------------------------------

void TKest4f1::slotClick(int slot) {
    const auto s = static_cast<std::size_t>(slot);
    if (isRightClick(slotKind_[s], targetLetter_)) {
        // The report describes the problem just solved, taken before Y
        // replaces it.
        const QString explanation = helpLabels()[s]->text();
        const QString phrase = phraseLabels()[s]->text();
        ShowPrevProblem(phrase, explanation);
        Y();
    } else {
        N();
        helpLabels()[s]->show();
    }
    score_.countClick();
    UpAndDispScore();
}

void TKest4f1::setFeedback(const QColor &colour, const QString &word) {
    setBackground(lRtWrgBkGnd, colour);
    setBackground(lRightWrong, colour);
    setCaption(lRightWrong, word);
}

void TKest4f1::Y() {
    setFeedback(kLime, QStringLiteral("Yes!"));
    ChooseAndDisplay();
    score_.countProblem();
}

void TKest4f1::N() {
    setFeedback(buttonFace(), QStringLiteral("No!"));
}

void TKest4f1::ShowPrevProblem(const QString &phrase, const QString &explanation) {
    const auto report =
        prevProblemReport(targetLetter_, phrase.toStdString(), explanation.toStdString());
    if (!report)
        return;
    setCaption(laPrevQuestion, QString::fromStdString(report->phrase));
    setCaption(laWrongInPrev, QString::fromStdString(report->explanation));
}

void TKest4f1::InitScoresEtc() {
    score_ = Score{};
    setCaption(laPerRt, QStringLiteral("- - -"));
}

void TKest4f1::UpAndDispScore() {
    setCaption(laPDone, QString::number(score_.ProblemsDone));
    setCaption(laClUsed, QString::number(score_.ClicksUsed));
    if (const std::optional<int> percent = percentCorrect(score_.ProblemsDone, score_.ClicksUsed)) {
        const std::int64_t wrong = std::int64_t{score_.ClicksUsed} - score_.ProblemsDone;
        wrongPercent_ = static_cast<double>(wrong) * 100.0 / score_.ClicksUsed;
        setCaption(laPerRt, QString::number(*percent));
    }
}

// --- Modes ---------------------------------------------------------------------------

void TKest4f1::setMode(const QuizMode &mode, QAction *checked, QAction *unchecked) {
    targetLetter_ = mode.target;
    otherLetter_ = mode.other;
    setCaption(laClickWhich, text(mode.instruction));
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
    setCaption(laPrevQuestion, QString());
    setCaption(laWrongInPrev, QString());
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

void TKest4f1::bAboutClick() {
    meAbout->show();
    bAboutHide->show();
    bAboutHide->setFocus();
    for (QPushButton *b : buttons())
        b->setEnabled(false);
    pScoresEtc->hide();
}

void TKest4f1::bAboutHideClick() {
    meAbout->hide();
    bAboutHide->hide();
    for (QPushButton *b : buttons())
        b->setEnabled(true);
    pScoresEtc->show();
}

void TKest4f1::meAboutClick() {
    meAbout->show();
}

bool TKest4f1::eventFilter(QObject *watched, QEvent *event) {
    if (watched == meAbout->viewport() && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
        meAboutClick();
    return QMainWindow::eventFilter(watched, event);
}

void TKest4f1::mHelpClick() {
    desktop_->showHelp(this, helpFile_);
}

void TKest4f1::mQuit1Click() {
    close();
    desktop_->requestEnd();
}

void TKest4f1::mOmDbug1Click() {
    if (mOmDbug1->isChecked()) {
        mOmDbug1->setChecked(false);
        DBLabelsMakeHidden();
        return;
    }
    mOmDbug1->setChecked(true);
    DBLabelsMakeVis();
    showAtMessagePlacement(QStringLiteral(
        "When you turn on the Debug option the program begins displaying the ID number of each "
        "phrase. Report the phrase, it's ID number, and what you think it ought to be (right or "
        "wrong) if you feel the program is marking you unfairly."));
}

void TKest4f1::DBLabelsMakeVis() {
    for (QLabel *l : idLabels())
        l->show();
}

void TKest4f1::DBLabelsMakeHidden() {
    for (QLabel *l : idLabels())
        l->hide();
}

void TKest4f1::showAtMessagePlacement(const QString &text) {
    if (endRequested_)
        return;
    desktop_->showMessage(this, text, pos() + kMessageOffset);
}
