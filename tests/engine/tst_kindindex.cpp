#include "KindIndex.h"
#include "Random.h"

#include <QTest>

using namespace kest4;

class TestKindIndex : public QObject {
    Q_OBJECT

private slots:
    void nextMatchesALineByLineSearch_data();
    void nextMatchesALineByLineSearch();
};

void TestKindIndex::nextMatchesALineByLineSearch_data() {
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("perMillion"); // how many lines in a million are set
    for (int lines : {1, 2, 63, 64, 65, 4095, 4096, 4097, 262'145, 1 << 20}) {
        for (int perMillion : {0, 1, 300, 500'000, 1'000'000}) {
            QTest::addRow("%d lines, %d ppm", lines, perMillion) << lines << perMillion;
        }
    }
}

void TestKindIndex::nextMatchesALineByLineSearch() {
    QFETCH(int, lines);
    QFETCH(int, perMillion);
    SeededRandom random(static_cast<std::uint64_t>(lines) * 31 +
                        static_cast<std::uint64_t>(perMillion));
    std::vector<bool> set(static_cast<std::size_t>(lines));
    for (int i = 0; i < lines; ++i)
        set[static_cast<std::size_t>(i)] = random.below(1'000'000) < perMillion;
    // The last line set too, in some runs: the far end of every level.
    if (perMillion == 1 && lines > 1)
        set[static_cast<std::size_t>(lines - 1)] = true;
    std::vector<std::uint64_t> bits(static_cast<std::size_t>((lines + 63) / 64), 0);
    for (int i = 0; i < lines; ++i)
        if (set[static_cast<std::size_t>(i)])
            bits[static_cast<std::size_t>(i / 64)] |= std::uint64_t{1} << (i % 64);
    KindIndex index;
    index.assign(std::move(bits), lines);
    // Expected answers, from the end backwards.
    std::vector<std::int32_t> expected(static_cast<std::size_t>(lines) + 1, -1);
    for (int i = lines - 1; i >= 0; --i)
        expected[static_cast<std::size_t>(i)] =
            set[static_cast<std::size_t>(i)] ? i : expected[static_cast<std::size_t>(i) + 1];
    const int step = lines > 10'000 ? 97 : 1;
    for (int from = 0; from <= lines; from += step)
        QCOMPARE(index.next(from), expected[static_cast<std::size_t>(from)]);
    QCOMPARE(index.next(lines), -1);
    QCOMPARE(index.next(-1), -1);
}

QTEST_APPLESS_MAIN(TestKindIndex)
#include "tst_kindindex.moc"
