// The line diff under the editor's text: the lines it matches are equal and
// in order, as many as can be, and a huge or scrambled edit costs a bounded
// time.
#include "LineDiff.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTest>

#include <string>

using namespace kest4;

namespace {

// One line per character: "abc" is three lines.
std::vector<std::string_view> linesOf(const std::string &chars) {
    // Each view points into `chars`, so that string must outlive the returned lines; the callers
    // keep it in a named local for as long as the lines are used.
    std::vector<std::string_view> lines;
    for (std::size_t i = 0; i < chars.size(); ++i)
        lines.push_back(std::string_view(chars).substr(i, 1));
    return lines;
}

// The matches as a string: for each new line the old line's index, '-'
// when new.
QString shown(const std::vector<std::size_t> &match) {
    QString out;
    for (const std::size_t m : match)
        out += m == kUnmatched ? QChar('-') : QChar('0' + static_cast<int>(m % 10));
    return out;
}

// Matched lines are equal, in order on both sides; returns how many.
std::size_t checkMatching(const std::vector<std::string_view> &was,
                          const std::vector<std::string_view> &now,
                          const std::vector<std::size_t> &match) {
    std::size_t count = 0;
    std::size_t last = kUnmatched;
    // A result of another length cannot be checked line by line, so the test stops here instead of
    // reading past either vector.
    if (match.size() != now.size())
        qFatal("a match per new line expected");
    for (std::size_t j = 0; j < now.size(); ++j) {
        if (match[j] == kUnmatched)
            continue;
        // The bound is checked before `was` is indexed, so a wild index is reported instead of
        // being read.
        if (match[j] >= was.size() || was[match[j]] != now[j])
            qFatal("line %zu matched to an unequal line", j);
        // The old indices must rise strictly. This catches a match that goes backwards and also an
        // old line used twice. `last` holds kUnmatched until the first match, and that means there
        // is nothing to compare against yet.
        if (last != kUnmatched && match[j] <= last)
            qFatal("line %zu matched out of order", j);
        last = match[j];
        ++count;
    }
    return count;
}

// This is the textbook quadratic longest-common-subsequence table, used as the reference answer;
// it is small enough for the random texts of under 40 lines. t[i][j] is the longest common run of
// a[i..] and b[j..]. For example, a = "ab" and b = "ba" give 1.
std::size_t longestCommon(const std::vector<std::string_view> &a,
                          const std::vector<std::string_view> &b) {
    std::vector<std::vector<std::size_t>> t(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    // `i-- > 0` counts down from size - 1 to 0 without wrapping the unsigned index, and it runs no
    // pass when the size is zero.
    for (std::size_t i = a.size(); i-- > 0;)
        for (std::size_t j = b.size(); j-- > 0;)
            t[i][j] = a[i] == b[j] ? t[i + 1][j + 1] + 1 : std::max(t[i + 1][j], t[i][j + 1]);
    return t[0][0];
}

} // namespace

class TestLineDiff : public QObject {
    Q_OBJECT

private slots:
    void matches_data();
    void matches();
    void asManyAsCanBe();
    void overBudgetStillMatchesUniqueLines();
    void largeEditsTakeBoundedTime_data();
    void largeEditsTakeBoundedTime();
};

// Each character is one line. The expected match uses the same notation that shown() produces.
void TestLineDiff::matches_data() {
    QTest::addColumn<QString>("was");
    QTest::addColumn<QString>("now");
    QTest::addColumn<QString>("match");
    QTest::newRow("unchanged") << "abcdef"
                               << "abcdef"
                               << "012345";
    QTest::newRow("both ends changed, middle kept") << "abcdef"
                                                    << "xbcdey"
                                                    << "-1234-";
    QTest::newRow("lines added at both ends") << "abcd"
                                              << "xabcdy"
                                              << "-0123-";
    QTest::newRow("lines removed at both ends") << "abcdef"
                                                << "bcde"
                                                << "1234";
    QTest::newRow("two edits far apart") << "abcdefgh"
                                         << "abXdefYh"
                                         << "01-345-7";
    // Two runs could be kept here: "efg" (3 lines) or "abcd" (4 lines). A longest matching must
    // keep the 4 lines, so the three new lines before them are unmatched.
    QTest::newRow("moved block") << "abcdefg"
                                 << "efgabcd"
                                 << "---0123";
    QTest::newRow("everything new") << "abc"
                                    << "xyz"
                                    << "---";
    QTest::newRow("all removed") << "abc"
                                 << ""
                                 << "";
    QTest::newRow("all new") << ""
                             << "abc"
                             << "---";
    // Four of the five old lines are equal to the four new ones. The match skips old index 2 (the
    // X), so it gives 0, 1, 3, 4.
    QTest::newRow("repeated lines") << "aaXaa"
                                    << "aaaa"
                                    << "0134";
}

void TestLineDiff::matches() {
    QFETCH(QString, was);
    QFETCH(QString, now);
    QFETCH(QString, match);
    const std::string a = was.toStdString(), b = now.toStdString();
    QCOMPARE(shown(matchLines(linesOf(a), linesOf(b))), match);
}

// Random texts of few distinct lines, where many matchings tie: the diff
// finds a longest common run of lines every time.
void TestLineDiff::asManyAsCanBe() {
    // A fixed seed makes all 2000 rounds the same on every run, so a reported failure repeats.
    QRandomGenerator random(19);
    for (int round = 0; round < 2000; ++round) {
        const auto text = [&] {
            std::string s;
            // Lengths run from 0 to 39, so some rounds diff an empty text.
            const int n = static_cast<int>(random.bounded(40));
            // Only 2 to 5 distinct lines are used. Lines repeat heavily, and several matchings of
            // equal length compete.
            const int kinds = 2 + static_cast<int>(random.bounded(4));
            for (int i = 0; i < n; ++i)
                s.push_back(static_cast<char>('a' + random.bounded(kinds)));
            return s;
        };
        const std::string a = text(), b = text();
        const auto was = linesOf(a), now = linesOf(b);
        const std::size_t matched = checkMatching(was, now, matchLines(was, now));
        // Only the count is compared, because ties allow several equally long matchings.
        // checkMatching has already proved that the one returned is sound.
        if (matched != longestCommon(was, now))
            QFAIL(qPrintable(QString("%1 -> %2: %3 matched, %4 could be")
                                 .arg(QString::fromStdString(a), QString::fromStdString(b))
                                 .arg(matched)
                                 .arg(longestCommon(was, now))));
    }
}

// With no budget for Myers' algorithm, the lines found once on each side
// still hold the texts together.
void TestLineDiff::overBudgetStillMatchesUniqueLines() {
    std::vector<std::string> was, now;
    for (int i = 0; i < 1000; ++i) {
        was.push_back("line " + std::to_string(i));
        // The lines with i = 0, 10, ..., 990 change, which is 100 of the 1000. The other 900 are
        // equal, and each of them occurs once on each side.
        now.push_back(i % 10 == 0 ? "changed " + std::to_string(i) : was.back());
    }
    const std::vector<std::string_view> a(was.begin(), was.end()), b(now.begin(), now.end());
    // The budget argument is 1 here. This tests the path taken when the budget is used up.
    const auto match = matchLines(a, b, 1);
    // 900 is 1000 minus the 100 changed lines. Every unchanged line is unique, so all of them are
    // expected to match.
    QCOMPARE(checkMatching(a, b, match), std::size_t(900));
}

void TestLineDiff::largeEditsTakeBoundedTime_data() {
    QTest::addColumn<QString>("edit");
    QTest::newRow("reversed") << "reversed";
    QTest::newRow("shuffled") << "shuffled";
    QTest::newRow("every other line changed") << "every other";
    QTest::newRow("few distinct lines, shifted") << "few distinct";
}

// A pasted-over or scrambled text of 300,000 lines: the diff ends in a
// bounded time (a generous bound: it only shows nothing runs away) and its
// matching is sound.
void TestLineDiff::largeEditsTakeBoundedTime() {
    QFETCH(QString, edit);
    constexpr int kLines = 300'000;
    std::vector<std::string> was, now;
    for (int i = 0; i < kLines; ++i)
        was.push_back(edit == "few distinct" ? std::to_string(i % 7) : "line " + std::to_string(i));
    now = was;
    if (edit == "reversed") {
        std::reverse(now.begin(), now.end());
    } else if (edit == "shuffled") {
        QRandomGenerator random(7);
        // This is a Fisher–Yates shuffle with a fixed seed, so the order is the same on every run.
        for (std::size_t i = now.size(); i > 1; --i)
            std::swap(now[i - 1], now[random.bounded(static_cast<quint32>(i))]);
    } else if (edit == "every other") {
        // The even indices change: 150,000 lines. The 150,000 odd lines stay equal and in order,
        // so exactly that many can match.
        for (std::size_t i = 0; i < now.size(); i += 2)
            now[i] = "changed " + std::to_string(i);
    } else {
        // Three lines are dropped at the start and two are added at the end, which leaves 299,999
        // lines. Every 1000th line then becomes "z" (indices 0 to 299,000, 300 lines), so the
        // remaining lines are shifted against the old ones.
        now.erase(now.begin(), now.begin() + 3);
        now.insert(now.end(), {"x", "y"});
        for (std::size_t i = 0; i < now.size(); i += 1000)
            now[i] = "z";
    }
    const std::vector<std::string_view> a(was.begin(), was.end()), b(now.begin(), now.end());
    QElapsedTimer timer;
    timer.start();
    const auto match = matchLines(a, b);
    // The bound is 60,000 ms, and only the diff itself is timed here.
    QVERIFY2(timer.elapsed() < 60'000, qPrintable(QString::number(timer.elapsed()) + " ms"));
    const std::size_t matched = checkMatching(a, b, match);
    // Only this edit has a count known in advance. For the other edits the test checks only that
    // the matching is sound.
    if (edit == "every other")
        QCOMPARE(matched, std::size_t(kLines / 2));
    // The time printed here also includes checkMatching, which runs after the bound was checked.
    qInfo("%s: %zu lines matched in %lld ms", qPrintable(edit), matched, timer.elapsed());
}

// No QApplication is created, since the diff needs no event loop.
QTEST_APPLESS_MAIN(TestLineDiff)
#include "tst_linediff.moc"
