#pragma once

#include "Clps.h"
#include "Desktop.h"
#include "PhraseList.h"
#include "QuizMode.h"
#include "Random.h"
#include "RoundStart.h"
#include "Score.h"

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
class ClickLabel;
class Panel;
} // namespace kest4

// The version date, shown in laVer2, the caption and the About text.
inline constexpr const char *kVersionDate = "4 Sept 09";

// The one window of KEST4: four answer slots, the feedback block, the
// instruction line, the report of the previous problem, the score panel and
// the menu. Its construction is the window's creation and runs FormCreate.
class TKest4f1 : public QMainWindow {
    Q_OBJECT

public:
    explicit TKest4f1(QWidget *parent = nullptr);
    ~TKest4f1() override;

    // Controls, in the order the window declares them.
    kest4::ClickLabel *lQ1, *lQ2, *lQ3, *lQ4;
    QPushButton *Button1, *Button2, *Button3, *Button4;
    QLabel *lRightWrong;
    QPlainTextEdit *meAbout;
    QPushButton *bAboutHide;
    QMenuBar *MainMenu1;
    QAction *mQuit1, *mAbout2;
    QLabel *lVer1, *laVer2;
    QAction *mHelp;
    kest4::Panel *pScoresEtc;
    QLabel *Label2, *Label3, *Label4, *laPDone, *laClUsed, *laPerRt;
    QAction *Startround1;
    QLabel *lRtWrgBkGnd;
    kest4::QuestionFileDialog OpenDialog1;
    QLabel *laDBa, *laDBb, *laDBc, *laDBd;
    QLabel *laHelp1, *laHelp2, *laHelp3, *laHelp4;
    QMenu *mOptions1;
    QAction *mOmDbug1;
    QLabel *laClickWhich, *laPrevQuestion, *laWrongInPrev;
    QAction *ClickRight1, *ClickWrong1;

    // State other code and tests read.
    const kest4::PhraseList &phraseList() const { return phraseList_; }
    std::int32_t LastIndex() const { return phraseList_.LastIndex(); }
    const QString &QuestionFile() const { return questionFile_; }
    const kest4::QuestionSettings &questionSettings() const { return settings_; }
    char targetLetter() const { return targetLetter_; }
    char otherLetter() const { return otherLetter_; }
    char SlotKind(int slot) const { return slotKind_[static_cast<std::size_t>(slot)]; }
    const kest4::Score &score() const { return score_; }
    double WrongPercent() const { return wrongPercent_; }
    const QString &helpFile() const { return helpFile_; }
    QScrollArea *clientArea() const { return clientArea_; }
    kest4::Canvas *canvas() const { return canvas_; }

    // Replaces the clock-seeded source, for tests that need known draws.
    void setRandomSource(std::unique_ptr<kest4::RandomSource> random);

public slots:
    void Button1Click() { slotClick(0); }
    void Button2Click() { slotClick(1); }
    void Button3Click() { slotClick(2); }
    void Button4Click() { slotClick(3); }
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
    void ShowPrevProblem(const QString &phrase, const QString &explanation);
    void InitScoresEtc();
    void UpAndDispScore();
    void SetClickRightMode();
    void SetClickWrongMode();
    void DBLabelsMakeVis();
    void DBLabelsMakeHidden();
    void ChooseQuestionFile();
    // False when the file could not be read: its error has been shown and
    // the round start ends.
    bool LoadPhraseFile();

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    void buildMenu();
    void FormCreate();
    void slotClick(int slot);
    void clearSlots();
    void setFeedback(const QColor &colour, const QString &word);
    void showAtMessagePlacement(const QString &text);
    void queueFirstRound();
    void setMode(const kest4::QuizMode &mode, QAction *checked, QAction *unchecked);
    void chooseMode(void (TKest4f1::*setModeLetters)());

    std::array<QLabel *, 4> phraseLabels() const;
    std::array<QPushButton *, 4> buttons() const;
    std::array<QLabel *, 4> helpLabels() const;
    std::array<QLabel *, 4> idLabels() const;

    std::shared_ptr<kest4::Desktop> desktop_;
    std::unique_ptr<kest4::RandomSource> random_;
    QScrollArea *clientArea_ = nullptr;
    kest4::Canvas *canvas_ = nullptr;

    kest4::PhraseList phraseList_;
    bool listLoaded_ = false;
    kest4::QuestionSettings settings_;
    QString questionFile_;
    QString programFolder_;
    QString helpFile_;
    char targetLetter_ = 'r';
    char otherLetter_ = 'w';
    std::array<char, 4> slotKind_{'\0', '\0', '\0', '\0'};
    kest4::Score score_;
    double wrongPercent_ = 0.0;
    kest4::RoundOutcome outcome_ = kest4::RoundOutcome::Ready;

    bool firstRoundQueued_ = false;
    bool roundRunning_ = false;
    bool endRequested_ = false;
};
