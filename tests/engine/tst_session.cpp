/*
 * Drives a QuizSession end to end with a ScriptedRandom that hands out a fixed list of draws, so
 * the layout of every problem is known beforehand. drawsFor builds that list from a short note of
 * where each target lands. listOf parses test text into a PhraseList, and kinds renders the four
 * slot letters as a string. Each test calls replaceList, setMode and then nextProblem before
 * clicking. The table-driven clickScripts checks the counters, the percentage, the explanations of
 * wrong clicks, the last report and the slots left on screen, and that every draw was used. The
 * other tests cover an unusable mode, no list, a replaced list and a mode change.
 */
#include "Problem.h"
#include "QuizSession.h"
#include "ScriptedRandom.h"
#include "Texts.h"

#include <QTest>

using namespace kest4;

namespace {

// IDs 0 to 3: one right line and three wrong ones, so every ClickRight
// problem shows all four.
const QByteArray kOneRight = "; a comment is no line of the list\n"
                             "rright|fine\n"
                             "wwrong one|fault one\n"
                             "wwrong two\n"
                             "wwrong three|fault three\n";
// IDs 0 to 5: three right lines, then three wrong ones; serves both modes.
const QByteArray kThreeEach = "rright one|fine one\n"
                              "rright two\n"
                              "rright three|fine three\n"
                              "wwrong one|fault one\n"
                              "wwrong two\n"
                              "wwrong three|fault three\n";

// The size is passed explicitly, so the view covers exactly the array's bytes.
PhraseList listOf(const QByteArray &text) {
    return cleanPhraseText(std::string_view(text.constData(), std::size_t(text.size())));
}

// The draws of a run of problems. Each problem is a slot letter, where the
// target ends up, optionally followed by "@n": the draw that starts the
// target's scan (the distractors' scans start at draw 0). The ten exchanges
// leave the target's line in that slot.
std::vector<std::int32_t> drawsFor(const QString &problems) {
    // Each problem takes 4 + 2 × kExchanges draws: the target's scan start, three distractor scan
    // starts, then one pair of slot indices per exchange.
    std::vector<std::int32_t> draws;
    for (const QString &problem : problems.split(' ', Qt::SkipEmptyParts)) {
        // Slot letters A to D become indices 0 to 3.
        const int slot = problem.at(0).toLatin1() - 'A';
        // Without "@n" the target's scan starts at draw 0, like the distractors'.
        draws.push_back(problem.contains('@') ? problem.section('@', 1).toInt() : 0);
        draws.insert(draws.end(), {0, 0, 0});
        // The target stands in slot A until the exchanges. One exchange takes
        // it to its slot, a second swaps two of the others, and eight more
        // undo one another.
        int exchanges = 0;
        if (slot != 0) {
            std::vector<std::int32_t> others;
            for (int k = 1; k < 4; ++k)
                if (k != slot)
                    others.push_back(k);
            // For example, "C" gives 0,2 (the target to C) then 1,3 (B and D swap). Starting from
            // target, 1, 2, 3 in A to D, this leaves 2, 3, target, 1.
            draws.insert(draws.end(), {0, slot, others[0], others[1]});
            exchanges = 2;
        }
        // The fillers all swap C and D. Their count is even in both branches, so they cancel out
        // and the layout set above stays.
        for (; exchanges < kExchanges; ++exchanges)
            draws.insert(draws.end(), {2, 3});
    }
    return draws;
}

// A zero kind, shown as '-', marks a slot that holds no line.
QString kinds(const QuizSession &session) {
    QString out;
    for (std::size_t k = 0; k < 4; ++k)
        out += session.SlotKind(k) ? QChar::fromLatin1(session.SlotKind(k)) : QChar('-');
    return out;
}

QString str(const std::string &s) {
    return QString::fromStdString(s);
}

} // namespace

class TestSession : public QObject {
    Q_OBJECT

private slots:
    void clickScripts_data();
    void clickScripts();
    void theProblemShowsTheLinesOfItsSlots();
    void aModeTheListCannotServe();
    void beforeAnyList();
    void aRightClickWhenTheNewListCannotServe();
    void aModeChangeKeepsTheScore();
};

void TestSession::clickScripts_data() {
    QTest::addColumn<QByteArray>("list");
    QTest::addColumn<bool>("clickWrong");  // the mode
    QTest::addColumn<QString>("problems"); // where each problem's target stands, see drawsFor
    QTest::addColumn<QString>("clicks");   // slot letters, in order
    QTest::addColumn<int>("problemsDone");
    QTest::addColumn<int>("clicksUsed");
    QTest::addColumn<QString>("percent");      // empty: "- - -" stays
    QTest::addColumn<QStringList>("shown");    // explanations of the wrong clicks
    QTest::addColumn<QString>("reportPhrase"); // of the problem last solved
    QTest::addColumn<QString>("reportExplanation");
    QTest::addColumn<QString>("kindsAfter"); // of the problem on screen

    // The expected texts come from the library's constants, so the rows follow any change of
    // wording.
    const QString noExplanation = QString::fromLatin1(kDefaultExplanationRight.data());
    const QString nothingWrong = QString::fromLatin1(kDefaultExplanationWrong.data());
    const QString unexplained = QString::fromLatin1(kUnexplainedFlaw.data());

    // Every right click forms the next problem, so "problems" has one entry more than the right
    // clicks. kindsAfter shows the layout of that last problem, here with the target in B.
    QTest::newRow("ClickRight: one right click") << kOneRight << false << "A B"
                                                 << "A" << 1 << 1 << "" << QStringList{} << ""
                                                 << ""
                                                 << "wrww";
    // In the first problem B holds "wrong one" and C holds "wrong two". That line has no
    // explanation, so it shows the ClickRight default. Each click on C counts again, giving 4
    // clicks for 1 problem.
    QTest::newRow("ClickRight: wrong clicks show the line's explanation or the default")
        << kOneRight << false << "A B"
        << "B C C A" << 1 << 4 << "" << QStringList{"fault one", noExplanation, noExplanation} << ""
        << ""
        << "wrww";
    QTest::newRow("three right clicks show no percentage")
        << kOneRight << false << "A B C D"
        << "A B C" << 3 << 3 << "" << QStringList{} << ""
        << ""
        << "wwwr";
    QTest::newRow("4 of 4 is 100") << kOneRight << false << "A B C D A"
                                   << "A B C D" << 4 << 4 << "100" << QStringList{} << ""
                                   << ""
                                   << "rwww";
    QTest::newRow("4 of 5 is 80") << kOneRight << false << "A B C D A"
                                  << "A B C B D" << 4 << 5 << "80" << QStringList{noExplanation}
                                  << ""
                                  << ""
                                  << "rwww";
    // The fifth problem has its target in A; three clicks on D ("wrong three") come before the
    // right click. That gives 5 of 8, and the 62.5 percent is shown as 62.
    QTest::newRow("5 of 8 is 62, a tie to the even")
        << kOneRight << false << "A B C D A B"
        << "A B C D D D D A" << 5 << 8 << "62"
        << QStringList{"fault three", "fault three", "fault three"} << ""
        << ""
        << "wrww";
    QTest::newRow("7 of 8 is 88, a tie to the even")
        << kOneRight << false << "A B C D A B C D"
        << "A B C D C A B C" << 7 << 8 << "88" << QStringList{noExplanation} << ""
        << ""
        << "wwwr";
    // In ClickWrong the target is a 'w' line. The report carries that line's phrase and
    // explanation once it is solved.
    QTest::newRow("ClickWrong: the faulty phrase found is reported with its explanation")
        << kThreeEach << true << "A C"
        << "A" << 1 << 1 << "" << QStringList{} << "wrong one"
        << "fault one"
        << "rrwr";
    // Starting the target's scan at draw 3 lands on "wrong two", which has no explanation. The
    // report therefore shows the unexplained-flaw text.
    QTest::newRow("ClickWrong: a faulty phrase without explanation")
        << kThreeEach << true << "B@3 A"
        << "B" << 1 << 1 << "" << QStringList{} << "wrong two" << unexplained << "wrrr";
    // The first click hits the 'r' line that lacks an explanation, which in this mode shows the
    // "nothing wrong" default. The report is still the one made by the later right click.
    QTest::newRow("ClickWrong: a wrong click shows the ClickWrong default")
        << kThreeEach << true << "A C"
        << "B C A" << 1 << 3 << "" << QStringList{nothingWrong, "fine three"} << "wrong one"
        << "fault one"
        << "rrwr";
    // The wrong click in the second problem does not touch the report made when the first problem
    // was solved.
    QTest::newRow("ClickWrong: a wrong click leaves the report")
        << kThreeEach << true << "A C"
        << "A B" << 1 << 2 << "" << QStringList{"fine one"} << "wrong one"
        << "fault one"
        << "rrwr";
}

void TestSession::clickScripts() {
    QFETCH(QByteArray, list);
    QFETCH(bool, clickWrong);
    QFETCH(QString, problems);
    QFETCH(QString, clicks);
    QFETCH(int, problemsDone);
    QFETCH(int, clicksUsed);
    QFETCH(QString, percent);
    QFETCH(QStringList, shown);
    QFETCH(QString, reportPhrase);
    QFETCH(QString, reportExplanation);
    QFETCH(QString, kindsAfter);

    // A reference is kept before ownership moves into the session, so the script's state can be
    // checked after the clicks.
    auto owned = std::make_unique<ScriptedRandom>(drawsFor(problems));
    ScriptedRandom &random = *owned;
    QuizSession session(std::move(owned));
    session.replaceList(listOf(list));
    session.setMode(clickWrong ? kClickWrong : kClickRight);
    QVERIFY(session.nextProblem());

    QStringList explanations;
    for (const QString &letter : clicks.split(' ', Qt::SkipEmptyParts)) {
        const std::size_t k = std::size_t(letter.at(0).toLatin1() - 'A');
        // The expectation and the explanation are read before click, because a right click
        // replaces the slots with the next problem.
        const bool expectRight = session.SlotKind(k) == session.targetLetter();
        const std::string explanation = session.slot(k).explanation;
        const ClickOutcome outcome = session.click(k);
        QCOMPARE(outcome.right, expectRight);
        if (outcome.right)
            QVERIFY(outcome.nextProblemFormed);
        else
            explanations << str(explanation);
    }
    // The script must neither run out nor keep unused draws. So "problems" must list exactly the
    // problems that nextProblem and the right clicks form.
    QVERIFY2(!random.exhausted, "the script ran out of draws");
    QCOMPARE(random.left(), std::size_t(0));

    QCOMPARE(session.score().ProblemsDone, problemsDone);
    QCOMPARE(session.score().ClicksUsed, clicksUsed);
    const std::optional<int> shownPercent = session.percentCorrect();
    QCOMPARE(shownPercent ? QString::number(*shownPercent) : QString(), percent);
    // WrongPercent is the unrounded share. For example, 4 of 5 gives (5 − 4) × 100 / 5 = 20.0.
    if (shownPercent)
        QCOMPARE(session.WrongPercent(),
                 double(clicksUsed - problemsDone) * 100.0 / double(clicksUsed));
    QCOMPARE(explanations, shown);
    QCOMPARE(str(session.report().phrase), reportPhrase);
    QCOMPARE(str(session.report().explanation), reportExplanation);
    QCOMPARE(kinds(session), kindsAfter);
}

void TestSession::theProblemShowsTheLinesOfItsSlots() {
    // Draws 0,0,0,0 scan for the lines, 0,2 moves the target (ID 0) from A to C, and 1,3 swaps B
    // and D. This gives IDs 2, 3, 0, 1.
    QuizSession session(std::make_unique<ScriptedRandom>(drawsFor("C")));
    session.replaceList(listOf(kOneRight));
    QVERIFY(session.nextProblem());
    QVERIFY(session.hasProblem());
    // The target (ID 0) in C; the three wrong lines in scan order round it.
    const QList<std::int32_t> ids = {2, 3, 0, 1};
    const QStringList phrases = {"wrong two", "wrong three", "right", "wrong one"};
    const QString noExplanation = QString::fromLatin1(kDefaultExplanationRight.data());
    const QStringList explanations = {noExplanation, "fault three", "fine", "fault one"};
    for (std::size_t k = 0; k < 4; ++k) {
        QCOMPARE(session.slot(k).id, ids[qsizetype(k)]);
        QCOMPARE(str(session.slot(k).phrase), phrases[qsizetype(k)]);
        QCOMPARE(str(session.slot(k).explanation), explanations[qsizetype(k)]);
    }
    QCOMPARE(kinds(session), QString("wwrw"));
}

void TestSession::aModeTheListCannotServe() {
    QuizSession session(std::make_unique<ScriptedRandom>(drawsFor("A")));
    session.replaceList(listOf(kOneRight));
    QVERIFY(session.nextProblem());
    // kOneRight has one 'r' line and three 'w' lines, while ClickWrong needs at least three 'r'
    // lines.
    session.setMode(kClickWrong);
    // The ClickRight problem stays until the next one is asked for...
    QCOMPARE(kinds(session), QString("rwww"));
    // ...which cannot be formed: the slots are emptied, nothing is drawn.
    QVERIFY(!session.nextProblem());
    QVERIFY(!session.hasProblem());
    QCOMPARE(kinds(session), QString("----"));
    for (std::size_t k = 0; k < 4; ++k) {
        QCOMPARE(session.slot(k).id, -1);
        QVERIFY(session.slot(k).phrase.empty() && session.slot(k).explanation.empty());
    }
    QCOMPARE(str(session.whyNoProblem()),
             QString("ClickWrong cannot be played: it needs at least one line beginning 'w' and "
                     "three beginning 'r', and the phrases loaded have 3 lines beginning 'w' and "
                     "1 line beginning 'r'."));
    // A click on an empty slot is wrong, and counted.
    const ClickOutcome outcome = session.click(0);
    QVERIFY(!outcome.right);
    // The click is counted even though no problem is on screen.
    QCOMPARE(session.score().ClicksUsed, 1);
    QCOMPARE(session.score().ProblemsDone, 0);
}

void TestSession::beforeAnyList() {
    // An empty script is enough: no problem can be formed, so nothing is drawn.
    QuizSession session(std::make_unique<ScriptedRandom>(std::vector<std::int32_t>{}));
    QVERIFY(!session.loaded());
    QCOMPARE(session.LastIndex(), -1);
    // A new session starts in ClickRight, whose target letter is 'r'.
    QCOMPARE(session.targetLetter(), 'r');
    QCOMPARE(kinds(session), QString("----"));
    QVERIFY(!session.click(2).right);
    QCOMPARE(session.score().ClicksUsed, 1);
    session.setMode(kClickWrong);
    QVERIFY(!session.nextProblem());
    QVERIFY(str(session.whyNoProblem())
                .endsWith("and no question file has been loaded yet. Choose Start round."));
}

void TestSession::aRightClickWhenTheNewListCannotServe() {
    // A rejected file replaces the list; the problem on screen is still
    // judged, and a right click finds no next problem.
    QuizSession session(std::make_unique<ScriptedRandom>(drawsFor("B")));
    session.replaceList(listOf(kOneRight));
    QVERIFY(session.nextProblem());
    // The new list has two lines, both 'r', so LastIndex is 1 and ClickRight has no 'w' lines for
    // its distractors. The old problem stays on screen until the click.
    session.replaceList(listOf("rright\nrright again\n"));
    QCOMPARE(session.LastIndex(), 1);
    QCOMPARE(kinds(session), QString("wrww"));
    // B held the target of the one scripted problem. The right click is scored, but forming the
    // next problem fails and the slots are emptied.
    const ClickOutcome outcome = session.click(1);
    QVERIFY(outcome.right);
    QVERIFY(!outcome.nextProblemFormed);
    QCOMPARE(kinds(session), QString("----"));
    QCOMPARE(session.score().ProblemsDone, 1);
    QCOMPARE(session.score().ClicksUsed, 1);
}

void TestSession::aModeChangeKeepsTheScore() {
    QuizSession session(std::make_unique<ScriptedRandom>(drawsFor("A A B")));
    session.replaceList(listOf(kThreeEach));
    QVERIFY(session.nextProblem());
    // Slot 1 holds a distractor, so this click is wrong; slot 0 holds the target, so the next one
    // is right. That forms a second ClickRight problem from the second "A".
    session.click(1);
    session.click(0);
    session.setMode(kClickWrong);
    session.clearReport();
    // This discards that ClickRight problem and forms the ClickWrong one from the third entry,
    // with its target in B.
    QVERIFY(session.nextProblem());
    QCOMPARE(kinds(session), QString("rwrr"));
    QCOMPARE(session.score().ProblemsDone, 1);
    QCOMPARE(session.score().ClicksUsed, 2);
    // resetScore zeroes both counters, so percentCorrect has no value again.
    session.resetScore();
    QCOMPARE(session.score().ProblemsDone, 0);
    QCOMPARE(session.score().ClicksUsed, 0);
    QVERIFY(!session.percentCorrect());
}

QTEST_MAIN(TestSession)
#include "tst_session.moc"
