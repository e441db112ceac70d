/*
 * Checks the quiz engine's scoring helpers. The cases cover percentCorrect's rounding and when it
 * gives no value, Score's counters at the 32-bit maximum, isRightClick's letter matching, the two
 * mode constants, default explanations, the previous-problem report and the cannot-play message.
 * Each _data slot fills a table of named columns. QTest then runs every row through the slot of
 * the same name, which reads the columns with QFETCH. QTEST_APPLESS_MAIN runs the slots without
 * creating a QApplication.
 */
#include "Texts.h"
#include "QuizMode.h"
#include "Score.h"

#include <QTest>

#include <limits>

using namespace kest4;

class TestScore : public QObject {
    Q_OBJECT

private slots:
    void percentage_data();
    void percentage();
    void countersStopAtTheTop();
    void judging_data();
    void judging();
    void modes();
    void defaultExplanations();
    void prevProblemReport_data();
    void prevProblemReport();
    void cannotPlayMessageSaysWhatIsMissing();
};

// Each row gives problems solved and clicks used. Rows with fewer than four problems expect no
// value at all. In rows named "tie" the wrong-click share ends in .5. For example, 5/8 leaves 3
// wrong clicks of 8, which is 37.5 percent, and is shown as 62 where 62.5 is exact; 7/8 is shown
// as 88.
void TestScore::percentage_data() {
    QTest::addColumn<int>("problems");
    QTest::addColumn<int>("clicks");
    QTest::addColumn<QString>("shown"); // empty: "- - -" stays

    QTest::newRow("3/3") << 3 << 3 << "";
    QTest::newRow("3/10") << 3 << 10 << "";
    QTest::newRow("4/4") << 4 << 4 << "100";
    QTest::newRow("4/5") << 4 << 5 << "80";
    QTest::newRow("4/6") << 4 << 6 << "67";
    QTest::newRow("4/7") << 4 << 7 << "57";
    QTest::newRow("5/6") << 5 << 6 << "83";
    QTest::newRow("5/8 tie 37.5") << 5 << 8 << "62";
    QTest::newRow("7/8 tie 12.5") << 7 << 8 << "88";
    QTest::newRow("10/13") << 10 << 13 << "77";
    QTest::newRow("195/200 tie 2.5") << 195 << 200 << "98";
    QTest::newRow("197/200 tie 1.5") << 197 << 200 << "98";
    QTest::newRow("199/200 tie 0.5") << 199 << 200 << "100";
    QTest::newRow("4/799") << 4 << 799 << "1";
    QTest::newRow("4/800 tie 99.5") << 4 << 800 << "0";
    // Beyond the range where wrong clicks times 100 fit in 32 bits.
    QTest::newRow("huge, exact") << 1'000'000'000 << 2'000'000'000 << "50";
    // With both counters at the int maximum the result must still be 100. Four problems against
    // the maximum number of clicks rounds down to 0.
    QTest::newRow("largest counters")
        << std::numeric_limits<int>::max() << std::numeric_limits<int>::max() << "100";
    QTest::newRow("4 of the largest") << 4 << std::numeric_limits<int>::max() << "0";
}

void TestScore::percentage() {
    QFETCH(int, problems);
    QFETCH(int, clicks);
    QFETCH(QString, shown);
    const auto percent = percentCorrect(problems, clicks);
    QCOMPARE(percent.has_value(), !shown.isEmpty());
    if (percent)
        QCOMPARE(QString::number(*percent), shown);
}

void TestScore::countersStopAtTheTop() {
    Score score;
    score.countClick();
    score.countProblem();
    QCOMPARE(score.ClicksUsed, 1);
    QCOMPARE(score.ProblemsDone, 1);
    // Both counters are set to the 32-bit maximum, so a plain increment would overflow. countClick
    // must leave ClicksUsed at the maximum. countProblem is only required to keep ProblemsDone no
    // greater than ClicksUsed.
    score.ClicksUsed = score.ProblemsDone = std::numeric_limits<std::int32_t>::max();
    score.countClick();
    score.countProblem();
    QCOMPARE(score.ClicksUsed, std::numeric_limits<std::int32_t>::max());
    QVERIFY(score.ProblemsDone <= score.ClicksUsed);
}

void TestScore::judging_data() {
    QTest::addColumn<char>("slotKind");
    QTest::addColumn<char>("target");
    QTest::addColumn<bool>("right");
    // isRightClick compares the slot's letter with the mode's target exactly. Case counts, and a
    // NUL kind (a slot never shown) is never right, not even against a NUL target.
    QTest::newRow("r in ClickRight") << 'r' << 'r' << true;
    QTest::newRow("w in ClickRight") << 'w' << 'r' << false;
    QTest::newRow("w in ClickWrong") << 'w' << 'w' << true;
    QTest::newRow("r in ClickWrong") << 'r' << 'w' << false;
    QTest::newRow("capital R") << 'R' << 'r' << false;
    QTest::newRow("never shown slot") << '\0' << 'r' << false;
    QTest::newRow("never shown slot, NUL target") << '\0' << '\0' << false;
}

void TestScore::judging() {
    QFETCH(char, slotKind);
    QFETCH(char, target);
    QFETCH(bool, right);
    QCOMPARE(isRightClick(slotKind, target), right);
}

void TestScore::modes() {
    // Each mode carries its target letter, the letter of the other lines, and the instruction
    // shown to the player.
    QCOMPARE(kClickRight.target, 'r');
    QCOMPARE(kClickRight.other, 'w');
    QCOMPARE(kClickRight.instruction, std::string_view("Click the one that has no fault"));
    QCOMPARE(kClickWrong.target, 'w');
    QCOMPARE(kClickWrong.other, 'r');
    QCOMPARE(kClickWrong.instruction, std::string_view("Click the one that is wrong"));
}

void TestScore::defaultExplanations() {
    QCOMPARE(defaultExplanation('r'),
             std::string_view("<no explanation provided by author of question set>"));
    QCOMPARE(defaultExplanation('w'), std::string_view("<There is nothing wrong in this phrase>"));
}

void TestScore::prevProblemReport_data() {
    QTest::addColumn<char>("target");
    QTest::addColumn<QString>("explanation");
    QTest::addColumn<bool>("made");
    QTest::addColumn<QString>("shown");
    // A report is made only when the target is 'w'. The explanation passes through unless it
    // equals the whole ClickWrong default, in which case it is replaced by the unexplained-flaw
    // text. A single trailing space is enough to keep the default wording as given.
    QTest::newRow("ClickRight: no report") << 'r' << "why" << false << "";
    QTest::newRow("ClickWrong: explanation kept")
        << 'w' << "its, not it's" << true << "its, not it's";
    QTest::newRow("ClickWrong: default means unexplained")
        << 'w' << "<There is nothing wrong in this phrase>" << true
        << "<The question file author did not explain the flaw in this.>";
    QTest::newRow("ClickWrong: only the whole default")
        << 'w' << "<There is nothing wrong in this phrase> " << true
        << "<There is nothing wrong in this phrase> ";
}

void TestScore::prevProblemReport() {
    QFETCH(char, target);
    QFETCH(QString, explanation);
    QFETCH(bool, made);
    QFETCH(QString, shown);
    const auto report = kest4::prevProblemReport(target, "the phrase", explanation.toStdString());
    QCOMPARE(report.has_value(), made);
    if (report) {
        QCOMPARE(report->phrase, std::string("the phrase"));
        QCOMPARE(QString::fromStdString(report->explanation), shown);
    }
}

void TestScore::cannotPlayMessageSaysWhatIsMissing() {
    // The two counts are the lines beginning 'w' and 'r' in the list. The message states what the
    // mode needs and what the list has. With the last argument false, the message says instead
    // that no question file has been loaded.
    const QString wrong = QString::fromStdString(cannotPlayMessage(kClickWrong, 5, 2, true));
    QVERIFY(wrong.startsWith("ClickWrong cannot be played"));
    QVERIFY(wrong.contains("one line beginning 'w' and three beginning 'r'"));
    QVERIFY(wrong.contains("5 lines beginning 'w' and 2 lines beginning 'r'"));
    const QString none = QString::fromStdString(cannotPlayMessage(kClickRight, 0, 0, false));
    QVERIFY(none.contains("no question file has been loaded"));
}

QTEST_APPLESS_MAIN(TestScore)
#include "tst_score.moc"
