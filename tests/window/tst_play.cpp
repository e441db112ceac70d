#include "FakeDesktop.h"
#include "PhraseLine.h"

#include "PhraseLabel.h"

#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString kDefaultRight = QStringLiteral("<no explanation provided by author of question set>");
const QString kDefaultWrong = QStringLiteral("<There is nothing wrong in this phrase>");

QColor background(QWidget *w) {
    return w->palette().color(QPalette::Window);
}

QColor buttonFace() {
    return QApplication::palette().color(QPalette::Button);
}

const QString kSet = QStringLiteral("set.txt");

// A question file written for one test.
QString writeSet(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes) {
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return QString();
    return path;
}

} // namespace

class TestPlay : public QObject {
    Q_OBJECT

private slots:
    void rightClicksCountAndShowPercentFromTheFourth();
    void wrongClicksShowTheExplanationAndKeepTheProblem();
    void severalWrongSlotsThenARightOne();
    void phraseTextClickCountsLikeTheButton();
    void defaultExplanationsFollowTheMode_data();
    void defaultExplanationsFollowTheMode();
    void clickWrongReportsTheFaultyPhrase();
    void clickRightLeavesTheReport();
    void switchingModes();
    void choosingTheModeInForceKeepsItsCheckMark();
    void aModeTheFileCannotServe();
    void beforeAnyLoad();
    void debugShowsIds();
    void aboutView();
    void helpAndQuit();
    void accessibleNamesReadThePhrase();
    void fileTextIsPlainText();
    void windows1252FileIsDecoded();
    void explanationGrowsPastTheEdgeAndScrolls();
    void everyPhraseIsShownWhole_data();
    void everyPhraseIsShownWhole();
    void lineSeparatorsShowAsSpaces();
};

void TestPlay::rightClicksCountAndShowPercentFromTheFourth() {
    Session s({}, {fixture(kSet)});
    QVERIFY(s.show());
    QCOMPARE(s.window->lRightWrong->text(), QString("Hi!"));
    QCOMPARE(background(s.window->lRightWrong), buttonFace());
    for (int n = 1; n <= 4; ++n) {
        const int slot = s.rightSlot();
        QVERIFY(slot >= 0);
        s.clickButton(slot);
        QCOMPARE(s.window->laPDone->text(), QString::number(n));
        QCOMPARE(s.window->laClUsed->text(), QString::number(n));
        QCOMPARE(s.window->laPerRt->text(), n < 4 ? QString("- - -") : QString("100"));
        QCOMPARE(s.window->lRightWrong->text(), QString("Yes!"));
        QCOMPARE(background(s.window->lRightWrong), QColor(0, 255, 0));
        QCOMPARE(background(s.window->lRtWrgBkGnd), QColor(0, 255, 0));
    }
    // A wrong click now: 4 of 5.
    s.clickButton(s.wrongSlot());
    QCOMPARE(s.window->laPerRt->text(), QString("80"));
    QCOMPARE(s.window->session().WrongPercent(), 20.0);
    QVERIFY(s.desktop->messages.isEmpty());
}

void TestPlay::wrongClicksShowTheExplanationAndKeepTheProblem() {
    Session s({}, {fixture(kSet)});
    QVERIFY(s.show());
    QStringList before;
    for (QLabel *l : s.phrases())
        before << l->text();
    const int wrong = s.wrongSlot();
    for (int n = 1; n <= 5; ++n) {
        s.clickButton(wrong);
        QCOMPARE(s.window->lRightWrong->text(), QString("No!"));
        QCOMPARE(background(s.window->lRightWrong), buttonFace());
        QCOMPARE(background(s.window->lRtWrgBkGnd), buttonFace());
        QVERIFY(s.helps()[std::size_t(wrong)]->isVisible());
        QCOMPARE(s.window->laClUsed->text(), QString::number(n));
        QCOMPARE(s.window->laPDone->text(), QString("0"));
        QCOMPARE(s.window->laPerRt->text(), QString("- - -"));
    }
    QStringList after;
    for (QLabel *l : s.phrases())
        after << l->text();
    QCOMPARE(after, before);
    const QString phrase = s.phrases()[std::size_t(wrong)]->text();
    const QString help = s.helps()[std::size_t(wrong)]->text();
    // The line's own explanation, or the ClickRight default.
    QVERIFY2(help == QString(phrase).replace("wrong", "fault") || help == kDefaultRight,
             qPrintable(help));
    QVERIFY(s.window->laPrevQuestion->text().isEmpty());
}

void TestPlay::severalWrongSlotsThenARightOne() {
    Session s({}, {fixture(kSet)});
    QVERIFY(s.show());
    QList<int> wrongs;
    for (int slot = 0; slot < 4; ++slot)
        if (slot != s.rightSlot())
            wrongs << slot;
    s.clickButton(wrongs[0]);
    s.clickPhrase(wrongs[2]);
    QVERIFY(s.helps()[std::size_t(wrongs[0])]->isVisible());
    QVERIFY(s.helps()[std::size_t(wrongs[2])]->isVisible());
    QVERIFY(!s.helps()[std::size_t(wrongs[1])]->isVisible());
    s.clickButton(s.rightSlot());
    for (QLabel *l : s.helps())
        QVERIFY(!l->isVisible());
    QCOMPARE(s.window->lRightWrong->text(), QString("Yes!"));
    QCOMPARE(s.window->laClUsed->text(), QString("3"));
    QCOMPARE(s.window->laPDone->text(), QString("1"));
}

void TestPlay::phraseTextClickCountsLikeTheButton() {
    Session s({}, {fixture(kSet)});
    QVERIFY(s.show());
    s.clickPhrase(s.wrongSlot());
    QCOMPARE(s.window->lRightWrong->text(), QString("No!"));
    s.clickPhrase(s.rightSlot());
    QCOMPARE(s.window->lRightWrong->text(), QString("Yes!"));
    QCOMPARE(s.window->laPDone->text(), QString("1"));
    QCOMPARE(s.window->laClUsed->text(), QString("2"));
}

void TestPlay::defaultExplanationsFollowTheMode_data() {
    QTest::addColumn<bool>("clickWrong");
    QTest::newRow("ClickRight") << false;
    QTest::newRow("ClickWrong") << true;
}

void TestPlay::defaultExplanationsFollowTheMode() {
    QFETCH(bool, clickWrong);
    Session s({}, {fixture(kSet)});
    QVERIFY(s.show());
    if (clickWrong)
        s.window->ClickWrong1->trigger();
    // Over many problems every slot shows either its line's own explanation
    // or the mode's default.
    const QString byDefault = clickWrong ? kDefaultWrong : kDefaultRight;
    int defaults = 0;
    for (int n = 0; n < 30; ++n) {
        for (int slot = 0; slot < 4; ++slot) {
            const QString phrase = s.phrases()[std::size_t(slot)]->text();
            const QString help = s.helps()[std::size_t(slot)]->text();
            const QString own = QString(phrase).replace("right", "fine").replace("wrong", "fault");
            QVERIFY2(help == own || help == byDefault, qPrintable(phrase + " / " + help));
            defaults += help == byDefault;
            QVERIFY(!s.helps()[std::size_t(slot)]->isVisible());
        }
        s.clickButton(s.rightSlot());
    }
    QVERIFY(defaults > 0);
}

void TestPlay::clickWrongReportsTheFaultyPhrase() {
    Session s({}, {fixture(kSet)});
    QVERIFY(s.show());
    s.window->ClickWrong1->trigger();
    bool sawExplained = false;
    bool sawUnexplained = false;
    for (int n = 0; n < 60 && !(sawExplained && sawUnexplained); ++n) {
        const int slot = s.rightSlot();
        const QString phrase = s.phrases()[std::size_t(slot)]->text();
        s.clickButton(slot);
        QCOMPARE(s.window->laPrevQuestion->text(), phrase);
        if (phrase == "wrong two") {
            QCOMPARE(s.window->laWrongInPrev->text(),
                     QString("<The question file author did not explain the flaw in this.>"));
            sawUnexplained = true;
        } else {
            QCOMPARE(s.window->laWrongInPrev->text(), QString(phrase).replace("wrong", "fault"));
            sawExplained = true;
        }
    }
    QVERIFY(sawExplained && sawUnexplained);
    // A wrong click leaves the report alone.
    const QString report = s.window->laPrevQuestion->text();
    s.clickButton(s.wrongSlot());
    QCOMPARE(s.window->laPrevQuestion->text(), report);
}

void TestPlay::clickRightLeavesTheReport() {
    Session s({}, {fixture(kSet)});
    QVERIFY(s.show());
    s.window->ClickWrong1->trigger();
    s.clickButton(s.rightSlot());
    QVERIFY(!s.window->laPrevQuestion->text().isEmpty());
    s.window->ClickRight1->trigger();
    for (int n = 0; n < 5; ++n) {
        s.clickButton(s.rightSlot());
        QVERIFY(s.window->laPrevQuestion->text().isEmpty());
        QVERIFY(s.window->laWrongInPrev->text().isEmpty());
    }
}

void TestPlay::switchingModes() {
    Session s({}, {fixture(kSet)});
    QVERIFY(s.show());
    const int wrong = s.wrongSlot();
    s.clickButton(wrong);
    s.clickButton(wrong);
    s.window->ClickWrong1->trigger();
    QCOMPARE(s.window->laClickWhich->text(), QString("Click the one that is wrong"));
    QVERIFY(s.window->ClickWrong1->isChecked());
    QVERIFY(!s.window->ClickRight1->isChecked());
    QCOMPARE(s.window->session().targetLetter(), 'w');
    // A new ClickWrong problem: one wrong phrase among three right ones.
    int wrongPhrases = 0;
    for (int slot = 0; slot < 4; ++slot) {
        wrongPhrases += s.phrases()[std::size_t(slot)]->text().startsWith("wrong");
        QCOMPARE(s.window->session().SlotKind(slot),
                 s.phrases()[std::size_t(slot)]->text().startsWith("wrong") ? 'w' : 'r');
        QVERIFY(!s.helps()[std::size_t(slot)]->isVisible());
    }
    QCOMPARE(wrongPhrases, 1);
    // The score and the feedback stay.
    QCOMPARE(s.window->laClUsed->text(), QString("2"));
    QCOMPARE(s.window->laPDone->text(), QString("0"));
    QCOMPARE(s.window->lRightWrong->text(), QString("No!"));

    s.window->ClickRight1->trigger();
    QCOMPARE(s.window->laClickWhich->text(), QString("Click the one that has no fault"));
    QVERIFY(s.window->ClickRight1->isChecked());
    QVERIFY(!s.window->ClickWrong1->isChecked());
    QCOMPARE(s.window->session().targetLetter(), 'r');
}

void TestPlay::choosingTheModeInForceKeepsItsCheckMark() {
    Session s({}, {fixture(kSet)});
    QVERIFY(s.show());
    s.window->ClickWrong1->trigger();
    s.clickButton(s.rightSlot());
    const QStringList ids = {s.window->laDBa->text(), s.window->laDBb->text()};
    s.window->ClickWrong1->trigger();
    QVERIFY(s.window->ClickWrong1->isChecked());
    QVERIFY(!s.window->ClickRight1->isChecked());
    QVERIFY(s.window->laPrevQuestion->text().isEmpty());
    s.window->ClickRight1->trigger();
    s.window->ClickRight1->trigger();
    QVERIFY(s.window->ClickRight1->isChecked());
    QVERIFY(!s.window->ClickWrong1->isChecked());
}

void TestPlay::aModeTheFileCannotServe() {
    Session s({}, {fixture("tworight.txt")});
    QVERIFY(s.show());
    QVERIFY(s.rightSlot() >= 0);
    s.window->ClickWrong1->trigger();
    QCOMPARE(s.desktop->messages.size(), 1);
    const FakeDesktop::Message &m = s.desktop->messages.first();
    QCOMPARE(m.at, std::optional<QPoint>(s.messagePlace()));
    QVERIFY2(m.text.startsWith("ClickWrong cannot be played"), qPrintable(m.text));
    QVERIFY(m.text.contains("one line beginning 'w' and three beginning 'r'"));
    QVERIFY(m.text.contains("3 lines beginning 'w' and 2 lines beginning 'r'"));
    for (int slot = 0; slot < 4; ++slot) {
        QVERIFY(s.phrases()[std::size_t(slot)]->text().isEmpty());
        QVERIFY(s.helps()[std::size_t(slot)]->text().isEmpty());
        QCOMPARE(s.ids()[std::size_t(slot)]->text(), QString("- - -"));
        QCOMPARE(s.window->session().SlotKind(slot), '\0');
    }
    // Nothing on screen can be judged right now.
    s.clickButton(0);
    QCOMPARE(s.window->lRightWrong->text(), QString("No!"));
    QCOMPARE(s.window->laClUsed->text(), QString("1"));
    QCOMPARE(s.desktop->messages.size(), 1);
    // Back to a mode the file serves.
    s.window->ClickRight1->trigger();
    QVERIFY(s.rightSlot() >= 0);
}

void TestPlay::beforeAnyLoad() {
    Session s; // the first dialog is cancelled
    QVERIFY(s.show());
    s.desktop->messages.clear();
    s.window->mOmDbug1->trigger();
    for (QLabel *l : s.ids())
        QCOMPARE(l->text(), QString("- - -"));
    s.desktop->messages.clear();
    s.clickButton(1);
    QCOMPARE(s.window->lRightWrong->text(), QString("No!"));
    QVERIFY(s.window->laHelp2->isVisible());
    QCOMPARE(s.window->laClUsed->text(), QString("1"));
    s.window->ClickWrong1->trigger();
    QCOMPARE(s.desktop->messages.size(), 1);
    QVERIFY(s.desktop->messages.first().text.contains("no question file has been loaded"));
    QCOMPARE(s.window->laClickWhich->text(), QString("Click the one that is wrong"));
    QVERIFY(s.window->ClickWrong1->isChecked());
}

void TestPlay::debugShowsIds() {
    Session s({}, {fixture(kSet)});
    QVERIFY(s.show());
    for (QLabel *l : s.ids())
        QVERIFY(!l->isVisible());
    s.window->mOmDbug1->trigger();
    QVERIFY(s.window->mOmDbug1->isChecked());
    QCOMPARE(s.desktop->messages.size(), 1);
    QCOMPARE(s.desktop->messages.first().text,
             QString("When you turn on the Debug option the program begins displaying the ID "
                     "number of each phrase. Report the phrase, it's ID number, and what you "
                     "think it ought to be (right or wrong) if you feel the program is marking "
                     "you unfairly."));
    QCOMPARE(s.desktop->messages.first().at, std::optional<QPoint>(s.messagePlace()));
    const QStringList order = {"right one", "right two", "right three", "right four",
                               "wrong one", "wrong two", "wrong three", "wrong four"};
    for (int n = 0; n < 3; ++n) {
        for (int slot = 0; slot < 4; ++slot) {
            QVERIFY(s.ids()[std::size_t(slot)]->isVisible());
            QCOMPARE(s.ids()[std::size_t(slot)]->text(),
                     QString::number(order.indexOf(s.phrases()[std::size_t(slot)]->text())));
        }
        s.clickButton(s.rightSlot());
    }
    s.window->mOmDbug1->trigger();
    QVERIFY(!s.window->mOmDbug1->isChecked());
    for (QLabel *l : s.ids())
        QVERIFY(!l->isVisible());
    QCOMPARE(s.desktop->messages.size(), 1);
    s.window->mOmDbug1->trigger();
    QCOMPARE(s.desktop->messages.size(), 2);
}

void TestPlay::aboutView() {
    Session s({}, {fixture(kSet)});
    QVERIFY(s.show());
    s.window->mAbout2->trigger();
    QVERIFY(s.window->meAbout->isVisible());
    QVERIFY(s.window->bAboutHide->isVisible());
    QCOMPARE(s.window->meAbout->geometry(), s.window->canvas()->rect());
    QCOMPARE(QApplication::focusWidget(), s.window->bAboutHide);
    for (QPushButton *b : s.buttons())
        QVERIFY(!b->isEnabled());
    QVERIFY(!s.window->pScoresEtc->isVisible());
    // The About text lies above the labels and the letter buttons, OK above it.
    const QObjectList order = s.window->canvas()->children();
    QVERIFY(order.indexOf(s.window->meAbout) > order.indexOf(s.window->Button4));
    QVERIFY(order.indexOf(s.window->bAboutHide) > order.indexOf(s.window->meAbout));
    // A click on the text leaves the view open.
    QTest::mouseClick(s.window->meAbout->viewport(), Qt::LeftButton, {}, QPoint(300, 200));
    QVERIFY(s.window->meAbout->isVisible());
    // Commands work underneath; the buttons stay disabled.
    s.window->ClickWrong1->trigger();
    QVERIFY(!s.window->Button1->isEnabled());
    s.window->mAbout2->trigger();
    QVERIFY(s.window->meAbout->isVisible());
    QTest::mouseClick(s.window->bAboutHide, Qt::LeftButton);
    QVERIFY(!s.window->meAbout->isVisible());
    QVERIFY(!s.window->bAboutHide->isVisible());
    for (QPushButton *b : s.buttons())
        QVERIFY(b->isEnabled());
    QVERIFY(s.window->pScoresEtc->isVisible());
}

void TestPlay::helpAndQuit() {
    Session s({}, {fixture(kSet)});
    QVERIFY(s.show());
    s.window->mHelp->trigger();
    QCOMPARE(s.desktop->helpShown,
             QStringList{QCoreApplication::applicationDirPath() + "/KEST4.HLP"});
    QCOMPARE(s.desktop->endRequests, 0);
    s.window->mQuit1->trigger();
    QCOMPARE(s.desktop->endRequests, 1);
    QVERIFY(!s.window->isVisible());
}

void TestPlay::accessibleNamesReadThePhrase() {
    Session s({}, {fixture(kSet)});
    QVERIFY(s.show());
    const char *letters = "ABCD";
    for (int slot = 0; slot < 4; ++slot)
        QCOMPARE(s.buttons()[std::size_t(slot)]->accessibleName(),
                 QString("%1: %2").arg(letters[slot]).arg(s.phrases()[std::size_t(slot)]->text()));
}

void TestPlay::fileTextIsPlainText() {
    QTemporaryDir dir;
    const QString path = writeSet(
        dir, "markup.txt",
        "r<b>right</b> & <I think so>|a < b and c > d\nwwrong &x\nwwrong <i>y</i>\nwwrong z\n");
    QVERIFY(!path.isEmpty());
    Session s({}, {path});
    QVERIFY(s.show());
    const int slot = s.slotStartingWith("<b>");
    QVERIFY(slot >= 0);
    QLabel *label = s.phrases()[std::size_t(slot)];
    QCOMPARE(label->text(), QString("<b>right</b> & <I think so>"));
    QCOMPARE(label->textFormat(), Qt::PlainText);
    QCOMPARE(s.helps()[std::size_t(slot)]->text(), QString("a < b and c > d"));
    QCOMPARE(s.helps()[std::size_t(slot)]->textFormat(), Qt::PlainText);
}

void TestPlay::windows1252FileIsDecoded() {
    QTemporaryDir dir;
    const QString path = writeSet(dir, "cp1252.txt",
                                  "rright caf\xE9 \x93quoted\x94\nwwrong a\nwwrong b\nwwrong c\n");
    QVERIFY(!path.isEmpty());
    Session s({}, {path});
    QVERIFY(s.show());
    QVERIFY(s.rightSlot() >= 0);
    QCOMPARE(s.phrases()[std::size_t(s.rightSlot())]->text(),
             QString::fromUtf8("right caf\u00E9 \u201Cquoted\u201D"));
}

void TestPlay::explanationGrowsPastTheEdgeAndScrolls() {
    QTemporaryDir dir;
    const QString path =
        writeSet(dir, "long.txt",
                 "rright\nwwrong a|" + QByteArray(300, 'x') + "\nwwrong b|" + QByteArray(300, 'y') +
                     "\nwwrong c|" + QByteArray(300, 'z') + "\n");
    QVERIFY(!path.isEmpty());
    Session s({}, {path});
    QVERIFY(s.show());
    QScrollBar *horizontal = s.window->clientArea()->horizontalScrollBar();
    QVERIFY(!horizontal->isVisible());
    const int wrong = s.wrongSlot();
    s.clickButton(wrong);
    QLabel *help = s.helps()[std::size_t(wrong)];
    QVERIFY(help->geometry().right() > s.window->clientArea()->viewport()->width());
    QTRY_VERIFY(horizontal->isVisible());
    // The next problem hides the explanation; the scroll bar goes with it.
    s.clickButton(s.rightSlot());
    QTRY_VERIFY(!horizontal->isVisible());

    // A window made smaller than the controls' extent scrolls both ways.
    s.window->resize(400, 300);
    QTRY_VERIFY(horizontal->isVisible());
    QTRY_VERIFY(s.window->clientArea()->verticalScrollBar()->isVisible());
    QCOMPARE(s.window->Button1->geometry(), QRect(16, 100, 25, 25));
}

enum class Drawn { AsDesigned, Smaller, Cut };
Q_DECLARE_METATYPE(Drawn)

void TestPlay::everyPhraseIsShownWhole_data() {
    QTest::addColumn<QString>("phrase");
    QTest::addColumn<Drawn>("drawn");
    const QString sentence = QStringLiteral("The committee has agreed that every member will bring "
                                            "their own lunch to the meeting on Thursday. ");
    const auto words = [&](int length) { return sentence.repeated(40).left(length).trimmed(); };
    QTest::newRow("40 characters") << words(40) << Drawn::AsDesigned;
    // About the lengths the help gives for ordinary English.
    QTest::newRow("130 characters") << words(130) << Drawn::AsDesigned;
    QTest::newRow("350 characters") << words(350) << Drawn::Smaller;
    QTest::newRow("two lines") << words(95) << Drawn::AsDesigned;
    QTest::newRow("160 characters") << words(160) << Drawn::Smaller;
    QTest::newRow("260 characters") << words(260) << Drawn::Smaller;
    QTest::newRow("1000 characters") << words(1000) << Drawn::Cut;
    QTest::newRow("4000 characters") << words(4000) << Drawn::Cut;
    QTest::newRow("one word of 60 letters") << QString(60, 'x') << Drawn::Smaller;
    QTest::newRow("one word of 300 letters") << QString(300, 'x') << Drawn::Smaller;
    QTest::newRow("one word of 1000 letters") << QString(1000, 'x') << Drawn::Cut;
}

void TestPlay::everyPhraseIsShownWhole() {
    QFETCH(QString, phrase);
    QFETCH(Drawn, drawn);
    QTemporaryDir dir;
    const QString path =
        writeSet(dir, "long.txt", "r" + phrase.toUtf8() + "\nwwrong a\nwwrong b\nwwrong c\n");
    Session s({}, {path});
    QVERIFY(s.show());
    int slot = 0;
    while (slot < 4 && s.window->session().SlotKind(slot) != 'r')
        ++slot;
    QVERIFY(slot < 4);
    QLabel *label = s.phrases()[std::size_t(slot)];
    // What the label draws lies inside it.
    const QRect drawnRect =
        QFontMetrics(label->font())
            .boundingRect(QRect(QPoint(0, 0), QSize(label->width(), 1 << 20)),
                          Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, label->text());
    QVERIFY2(drawnRect.height() <= label->height() + kest4::kPhraseOverhang,
             qPrintable(QString::number(drawnRect.height())));
    QVERIFY(drawnRect.width() <= label->width());
    QCOMPARE(label->size(), QSize(620, 48));
    const int pixels = label->font().pixelSize();
    switch (drawn) {
    case Drawn::AsDesigned:
        QCOMPARE(pixels, 21);
        QCOMPARE(label->text(), phrase);
        QVERIFY(label->toolTip().isEmpty());
        break;
    case Drawn::Smaller:
        QVERIFY2(pixels < 21 && pixels >= 12, qPrintable(QString::number(pixels)));
        // A word too long for a line is broken, and nothing else changes.
        QCOMPARE(label->text().remove('\n'), phrase);
        QVERIFY(label->toolTip().isEmpty());
        break;
    case Drawn::Cut:
        QCOMPARE(pixels, 12);
        QVERIFY2(label->text().endsWith(QChar(0x2026)), qPrintable(label->text()));
        QCOMPARE(label->toolTip(), phrase);
        QCOMPARE(label->accessibleDescription(), phrase);
        break;
    }
    // The next problem starts again from the layout's size.
    s.window->ClickWrong1->trigger();
    s.window->ClickRight1->trigger();
    for (QLabel *l : s.phrases())
        if (l->text().startsWith("wrong"))
            QCOMPARE(l->font().pixelSize(), 21);
}

void TestPlay::lineSeparatorsShowAsSpaces() {
    QTemporaryDir dir;
    const QString path =
        writeSet(dir, "separators.txt",
                 "rright\nwwrong\xE2\x80\xA8one|first\xE2\x80\xA8second\xE2\x80\xA9third\nwwrong "
                 "two|plain\nwwrong three|plain\n");
    Session s({}, {path});
    QVERIFY(s.show());
    const int slot = s.slotStartingWith("wrong one");
    QVERIFY(slot >= 0);
    s.clickButton(slot);
    QLabel *help = s.helps()[std::size_t(slot)];
    QCOMPARE(help->text(), QString("first second third"));
    // One line high, like any other explanation: nothing is drawn over the next slot.
    const int plain = s.slotStartingWith("wrong two");
    s.clickButton(plain);
    QCOMPARE(help->height(), s.helps()[std::size_t(plain)]->height());
}

QTEST_MAIN(TestPlay)
#include "tst_play.moc"
