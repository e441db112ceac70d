#pragma once

#include "AnswerSlot.h"
#include "Clps.h"
#include "Desktop.h"
#include "QuizSession.h"
#include "RoundStart.h"

#include <QMainWindow>

#include <array>
#include <memory>

class QAction;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;

namespace kest4 {
class Canvas;
class PhraseLabel;
class Panel;
class TextLabel;
} // namespace kest4

// The one window of KEST4: four answer slots, the feedback block, the
// instruction line, the report of the previous problem, the score panel and
// the menu. It shows what the quiz session holds and passes the learner's
// clicks and commands to it. Its construction is the window's creation and
// runs FormCreate.
class TKest4f1 : public QMainWindow {
    Q_OBJECT

public:
    // On the real desktop.
    explicit TKest4f1(QWidget *parent = nullptr);
    // On the given desktop: message boxes, the file dialog, help, the end
    // request, the command line and the file system all go through it.
    explicit TKest4f1(std::shared_ptr<kest4::Desktop> desktop, QWidget *parent = nullptr);
    ~TKest4f1() override;

    // Controls, in the order the window declares them.
    kest4::PhraseLabel *lQ1, *lQ2, *lQ3, *lQ4;
    QPushButton *Button1, *Button2, *Button3, *Button4;
    kest4::TextLabel *lRightWrong;
    // The About view: made by the first About command, null before it.
    QPlainTextEdit *meAbout = nullptr;
    QPushButton *bAboutHide = nullptr;
    QMenuBar *MainMenu1;
    QAction *mQuit1, *mAbout2;
    kest4::TextLabel *lVer1, *laVer2;
    QAction *mHelp;
    kest4::Panel *pScoresEtc;
    kest4::TextLabel *Label2, *Label3, *Label4, *laPDone, *laClUsed, *laPerRt;
    QAction *Startround1;
    kest4::TextLabel *lRtWrgBkGnd;
    kest4::QuestionFileDialog OpenDialog1;
    kest4::TextLabel *laDBa, *laDBb, *laDBc, *laDBd;
    kest4::TextLabel *laHelp1, *laHelp2, *laHelp3, *laHelp4;
    QMenu *mOptions1;
    QAction *mOmDbug1;
    kest4::TextLabel *laClickWhich, *laPrevQuestion, *laWrongInPrev;
    QAction *ClickRight1, *ClickWrong1;

    // What the window shows, and the settings of its rounds.
    const kest4::QuizSession &session() const { return session_; }
    // The question file in use, as the bytes of its name.
    const std::string &QuestionFile() const { return questionFile_; }
    const kest4::QuestionSettings &questionSettings() const { return settings_; }
    const QString &helpFile() const { return helpFile_; }
    QScrollArea *clientArea() const { return clientArea_; }
    kest4::Canvas *canvas() const { return canvas_; }

public slots:
    void Button1Click() { answerSlot(0); }
    void Button2Click() { answerSlot(1); }
    void Button3Click() { answerSlot(2); }
    void Button4Click() { answerSlot(3); }
    void StartRoundClick();
    void FormActivate();
    void ClickRight1Click();
    void ClickWrong1Click();
    void bAboutClick();
    void bAboutHideClick();
    void meAboutClick();
    void mHelpClick();
    void mQuit1Click();
    void mOmDbug1Click();

public:
    void ChooseAndDisplay();
    void HideHelps();
    void Y();
    void N();
    void ShowPrevProblem();
    void InitScoresEtc();
    void UpAndDispScore();
    void SetClickRightMode();
    void SetClickWrongMode();
    void DBLabelsMakeVis();
    void DBLabelsMakeHidden();
    // The outcome of choosing the file: Ready (QuestionFile names it),
    // Cancelled, or Ended when a file named on the command line is missing.
    kest4::RoundOutcome ChooseQuestionFile();
    // The outcome of reading QuestionFile: Ready once the first problem of
    // the new list is on screen, NotFound, BadData, Unreadable once its
    // error has been shown, or Ended.
    kest4::RoundOutcome LoadPhraseFile();

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildWindow();
    void buildMenu();
    void FormCreate();
    void makeAboutView();
    void answerSlot(std::size_t slot);
    void displayProblem();
    void displaySlots();
    void setFeedback(const QColor &colour, std::string_view word);
    void showAtMessagePlacement(const QString &text);
    void queueFirstRound();
    // Whether the window's controls, and the menu's commands but Quit, take
    // input; while the list is read, neither do.
    void setControlsTakingInput(bool taking);
    void setMenuTakingInput(bool taking);
    void setMode(const kest4::QuizMode &mode, QAction *checked, QAction *unchecked);
    void chooseMode(void (TKest4f1::*setModeLetters)());

    std::shared_ptr<kest4::Desktop> desktop_;
    kest4::QuizSession session_;
    std::array<kest4::AnswerSlot, 4> slots_{};
    QScrollArea *clientArea_ = nullptr;
    kest4::Canvas *canvas_ = nullptr;

    kest4::QuestionSettings settings_;
    std::string questionFile_;
    QString helpFile_;

    bool firstRoundQueued_ = false;
    bool roundRunning_ = false;
    bool endRequested_ = false;
};
