/*
 * Tests problem forming, where one target line of one kind and three distinct lines of the other
 * kind are placed in four slots and shuffled by ten exchanges of slot pairs. listOfKinds builds
 * each list from kind letters. ScriptedRandom feeds exact draws and records their ranges, so a
 * whole run can be traced step by step. SeededRandom runs check the invariants through
 * checkProblem and check agreement with the reference plain scan. Data rows check that impossible
 * lists fail without drawing, and how splitPhraseLine cuts a line into kind, phrase and
 * explanation.
 */
#include "PhraseLine.h"
#include "PhraseList.h"
#include "PlainScan.h"
#include "Problem.h"
#include "ScriptedRandom.h"

#include <QTest>

#include <algorithm>
#include <set>

using namespace kest4;

namespace {

// The lines of a list given as a string of kind letters, one line each.
PhraseList listOfKinds(std::string_view kinds) {
    // Each letter becomes a line such as "rphrase", so the kind letter is the line's first
    // character; "wr" gives "wphrase\nrphrase\n".
    std::string text;
    for (const char k : kinds) {
        text += k;
        text += "phrase\n";
    }
    return cleanPhraseText(text);
}

// Checks the invariants of a formed problem: the target slot is in 0..3, each slot's line is
// inside the list, the target slot holds a target-kind line, the other three slots hold other-kind
// lines, and those three are distinct lines.
void checkProblem(const PhraseList &list, const Problem &p, char target, char other) {
    QVERIFY(p.targetSlot >= 0 && p.targetSlot < 4);
    std::set<std::int32_t> distractors;
    for (int slot = 0; slot < 4; ++slot) {
        const std::int32_t line = p.lineOfSlot[static_cast<std::size_t>(slot)];
        QVERIFY(line >= 0 && line <= list.LastIndex());
        QCOMPARE(list.kind(line), slot == p.targetSlot ? target : other);
        if (slot != p.targetSlot)
            distractors.insert(line);
    }
    // A set of size three means no distractor line was shown twice.
    QCOMPARE(distractors.size(), std::size_t{3});
}

// Copies the slot lines into a QList so that QCOMPARE can compare them and print both sides on
// failure.
QList<int> slotLines(const Problem &p) {
    return QList<int>(p.lineOfSlot.begin(), p.lineOfSlot.end());
}

} // namespace

// Each private slot runs as one test function, and a slot ending in _data supplies rows for the
// slot of the same name.
class TestProblem : public QObject {
    Q_OBJECT

private slots:
    void formsDrawByDraw();
    void equalMixingPairsAreDrawnAgain();
    void exchangesMoveTheTarget();
    void onlyTargetAtIndexZeroIsFoundByWrapping();
    void exactlyThreeOtherLinesAreAllShown();
    void randomListsAlwaysGiveSoundProblems();
    void jumpingScansChooseWhatThePlainScanChooses();
    void noProblemWithoutDrawing_data();
    void noProblemWithoutDrawing();
    void outOfRangeDrawsStayInTheList();
    void splitting_data();
    void splitting();
};

void TestProblem::formsDrawByDraw() {
    //                          0  1  2  3  4  5  6  7
    const PhraseList list = listOfKinds("wrwwxwrw");
    // target: r=3, scan 4 x, 5 w, 6 r          -> 6
    // first distractor: r=6, scan 7 w          -> 7
    // second: r=6, scan 7 taken, wrap 0 w      -> 0
    // third: r=7, wrap 0 taken, 1 r, 2 w       -> 2
    // exchanges: (0,1) (2,3) (1,2) then (0,1) seven times
    ScriptedRandom random({3, 6, 6, 7, 0, 1, 2, 3, 1, 2, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1});
    const auto problem = formProblem(list, 'r', 'w', random);
    QVERIFY(problem);
    QVERIFY(!random.exhausted);
    // left() being zero while exhausted stays false shows that the run used exactly the 24
    // scripted draws.
    QCOMPARE(random.left(), std::size_t{0});
    // positions after (0,1): 7 6 0 2; (2,3): 7 6 2 0; (1,2): 7 2 6 0; 7x(0,1): 2 7 6 0
    QCOMPARE(slotLines(*problem), (QList<int>{2, 7, 6, 0}));
    QCOMPARE(problem->targetSlot, 2);
    // Range 7 is the list's last index, used for the four line draws; range 4 is recorded for each
    // of the twenty slot draws made by the ten exchanges.
    const std::vector<std::int32_t> expectedRanges{7, 7, 7, 7, 4, 4, 4, 4, 4, 4, 4, 4,
                                                   4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4};
    QVERIFY(random.ranges == expectedRanges);
}

void TestProblem::equalMixingPairsAreDrawnAgain() {
    const PhraseList list = listOfKinds("rwww");
    std::vector<std::int32_t> draws{0, 0, 0, 0};
    int equalPairs = 0;
    for (int i = 0; i < 10; ++i) {
        // An equal pair (2,2) goes before the exchanges at i = 0, 3, 6 and 9, so equalPairs ends
        // at 4 and the run needs 4 + 20 + 8 = 32 draws.
        if (i % 3 == 0) {
            draws.insert(draws.end(), {2, 2});
            ++equalPairs;
        }
        draws.insert(draws.end(), {0, 1});
    }
    ScriptedRandom random(draws);
    const auto problem = formProblem(list, 'r', 'w', random);
    QVERIFY(problem);
    QVERIFY(!random.exhausted);
    // Each equal pair costs two extra draws and does not count toward the ten exchanges.
    QCOMPARE(random.ranges.size(), std::size_t(4 + 2 * 10 + 2 * equalPairs));
    // Ten exchanges of A and B leave the target in A.
    QCOMPARE(problem->targetSlot, 0);
}

void TestProblem::exchangesMoveTheTarget() {
    const PhraseList list = listOfKinds("rwww");
    // Target 0; distractors 1, 2, 3. Exchanges: (3,0) then (1,2) nine times.
    std::vector<std::int32_t> draws{3, 0, 1, 2, 3, 0};
    // Nine exchanges of the same pair act as one, so the slots go 0 1 2 3, then 3 1 2 0, then 3 2
    // 1 0.
    for (int i = 0; i < 9; ++i)
        draws.insert(draws.end(), {1, 2});
    ScriptedRandom random(draws);
    const auto problem = formProblem(list, 'r', 'w', random);
    QVERIFY(problem);
    QCOMPARE(slotLines(*problem), (QList<int>{3, 2, 1, 0}));
    QCOMPARE(problem->targetSlot, 3);
}

void TestProblem::onlyTargetAtIndexZeroIsFoundByWrapping() {
    const PhraseList list = listOfKinds("rwwwww");
    SeededRandom random(7);
    for (int i = 0; i < 200; ++i) {
        const auto problem = formProblem(list, 'r', 'w', random);
        QVERIFY(problem);
        QCOMPARE(problem->lineOfSlot[static_cast<std::size_t>(problem->targetSlot)], 0);
    }
}

void TestProblem::exactlyThreeOtherLinesAreAllShown() {
    // The w lines sit only at 0, 3 and 8, so the distractors can only be these three.
    const PhraseList list = listOfKinds("wrrwxrrrwr");
    SeededRandom random(11);
    for (int i = 0; i < 200; ++i) {
        const auto problem = formProblem(list, 'r', 'w', random);
        // ClickRight needs three w lines: exactly these.
        QVERIFY(problem);
        std::set<std::int32_t> shown(problem->lineOfSlot.begin(), problem->lineOfSlot.end());
        shown.erase(problem->lineOfSlot[static_cast<std::size_t>(problem->targetSlot)]);
        QVERIFY(shown == (std::set<std::int32_t>{0, 3, 8}));
    }
}

void TestProblem::randomListsAlwaysGiveSoundProblems() {
    SeededRandom random(2024);
    for (int round = 0; round < 500; ++round) {
        std::string kinds;
        // Lists have at least four lines and mix r, w, x and capital R, which counts as neither
        // kind.
        const int length = 4 + random.below(40);
        for (int i = 0; i < length; ++i)
            kinds += "rwxR"[random.below(4)];
        const PhraseList list = listOfKinds(kinds);
        for (const auto &[target, other] : {std::pair{'r', 'w'}, std::pair{'w', 'r'}}) {
            const auto problem = formProblem(list, target, other, random);
            // Whether a problem exists must match canFormProblem in both directions.
            QCOMPARE(problem.has_value(), canFormProblem(list, target, other));
            if (problem)
                checkProblem(list, *problem, target, other);
        }
    }
}

void TestProblem::jumpingScansChooseWhatThePlainScanChooses() {
    // Thousands of lists of every shape (few or many lines of a kind, long
    // runs, lines of no kind), each with many draws: the engine and the
    // line-by-line reference must form the same problem from the same draws.
    SeededRandom shape(99);
    int compared = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string kinds;
        // Every tenth round builds a long list to exercise long runs, and the other rounds stay
        // short.
        const int length = 4 + shape.below(round % 10 == 0 ? 2000 : 60);
        const int rightPercent = shape.below(101);
        for (int i = 0; i < length; ++i) {
            const int roll = shape.below(100);
            // Roll below 5 gives x; otherwise the threshold is 5 + rightPercent*95/100.
            // rightPercent 100 gives threshold 100 and no w lines, and rightPercent 0 gives
            // threshold 5 and only x and w.
            kinds += roll < 5 ? 'x' : roll < 5 + rightPercent * 95 / 100 ? 'r' : 'w';
        }
        const PhraseList list = listOfKinds(kinds);
        for (const auto &[target, other] : {std::pair{'r', 'w'}, std::pair{'w', 'r'}}) {
            // Equal seeds keep both generators' draws identical while both consume the same draws,
            // so any divergence in scanning shows up as different slots.
            const std::uint64_t seed = static_cast<std::uint64_t>(round) * 7 + 1;
            SeededRandom fast(seed), plain(seed);
            for (int n = 0; n < 20; ++n) {
                const auto mine = formProblem(list, target, other, fast);
                const auto theirs = reference::formProblem(list, target, other, plain);
                QCOMPARE(mine.has_value(), theirs.has_value());
                // A list that cannot form a problem fails without drawing, so later attempts would
                // repeat the same result.
                if (!mine)
                    break;
                QCOMPARE(slotLines(*mine), slotLines(*theirs));
                QCOMPARE(mine->targetSlot, theirs->targetSlot);
                ++compared;
            }
        }
    }
    // At most 3000 × 2 × 20 = 120000 comparisons are possible, and this floor ensures most pairs
    // actually formed problems.
    QVERIFY(compared > 50'000);
}

// Each row lacks either a target line or three lines of the other kind; the other kind is the
// opposite letter of the target.
void TestProblem::noProblemWithoutDrawing_data() {
    QTest::addColumn<QByteArray>("kinds");
    QTest::addColumn<char>("target");
    QTest::newRow("empty list") << QByteArray("") << 'r';
    QTest::newRow("no target line") << QByteArray("wwwwww") << 'r';
    QTest::newRow("two other lines") << QByteArray("rwwrr") << 'r';
    QTest::newRow("one r one w") << QByteArray("rw") << 'w';
    QTest::newRow("ClickWrong with two r") << QByteArray("wwwwrr") << 'w';
    QTest::newRow("capitals do not count") << QByteArray("rWWWw") << 'r';
}

void TestProblem::noProblemWithoutDrawing() {
    QFETCH(QByteArray, kinds);
    QFETCH(char, target);
    const PhraseList list = listOfKinds(kinds.toStdString());
    // An empty script, together with the empty ranges checked below, proves that failure is
    // decided before any draw.
    ScriptedRandom random({});
    QVERIFY(!formProblem(list, target, target == 'r' ? 'w' : 'r', random));
    QVERIFY(random.ranges.empty());
}

void TestProblem::outOfRangeDrawsStayInTheList() {
    const PhraseList list = listOfKinds("wrww");
    // Draws below zero, and past the list or slot count, must still yield lines inside the list
    // and a sound problem.
    std::vector<std::int32_t> draws{-5, 1000, -1, 3};
    for (int i = 0; i < 10; ++i)
        draws.insert(draws.end(), {-1, 9});
    ScriptedRandom random(draws);
    const auto problem = formProblem(list, 'r', 'w', random);
    QVERIFY(problem);
    checkProblem(list, *problem, 'r', 'w');
}

// The first character is always the kind, even when it is a bar. The first bar after it splits
// phrase from explanation, later bars stay in the explanation, and blanks are not trimmed.
void TestProblem::splitting_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<char>("kind");
    QTest::addColumn<QByteArray>("phrase");
    QTest::addColumn<QByteArray>("explanation");
    QTest::newRow("kind letter only") << QByteArray("w") << 'w' << QByteArray() << QByteArray();
    QTest::newRow("bar right after letter")
        << QByteArray("w|why") << 'w' << QByteArray() << QByteArray("why");
    QTest::newRow("bar at the end")
        << QByteArray("rtext|") << 'r' << QByteArray("text") << QByteArray();
    QTest::newRow("two bars") << QByteArray("wa|b|c") << 'w' << QByteArray("a")
                              << QByteArray("b|c");
    QTest::newRow("blanks kept") << QByteArray("r  two  | why ") << 'r' << QByteArray("  two  ")
                                 << QByteArray(" why ");
    QTest::newRow("no bar") << QByteArray("rplain") << 'r' << QByteArray("plain") << QByteArray();
    QTest::newRow("bar as kind letter")
        << QByteArray("|x|y") << '|' << QByteArray("x") << QByteArray("y");
}

void TestProblem::splitting() {
    QFETCH(QByteArray, line);
    QFETCH(char, kind);
    QFETCH(QByteArray, phrase);
    QFETCH(QByteArray, explanation);
    const PhraseParts parts =
        splitPhraseLine(std::string_view(line.constData(), static_cast<std::size_t>(line.size())));
    QCOMPARE(parts.kind, kind);
    QCOMPARE(QByteArray(parts.phrase.data(), static_cast<qsizetype>(parts.phrase.size())), phrase);
    QCOMPARE(QByteArray(parts.explanation.data(), static_cast<qsizetype>(parts.explanation.size())),
             explanation);
}

// Runs the tests without creating a QApplication; the moc include supplies the Q_OBJECT code for a
// class declared in this .cpp.
QTEST_APPLESS_MAIN(TestProblem)
#include "tst_problem.moc"
