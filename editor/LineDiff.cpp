// A line diff: Myers' algorithm in linear space (the middle snake splits
// the texts in two, each half is diffed again), with a bound on its work and
// the patience diff's unique lines to fall back on.
#include "LineDiff.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <unordered_map>

namespace kest4 {

namespace {

using Lines = std::vector<std::string_view>;

// Lines of both texts yet to be matched: [aLo, aHi) of the old, [bLo, bHi)
// of the new.
struct Box {
    std::size_t aLo, aHi, bLo, bHi;
};

enum class Outcome { Split, Disjoint, OverBudget };

struct Bisection {
    Outcome outcome;
    std::size_t x = 0; // where the box splits: x lines of the old, y of the new
    std::size_t y = 0;
};

class Differ {
public:
    Differ(const Lines &a, const Lines &b, std::vector<std::size_t> &match, std::uint64_t budget)
        : a_(a), b_(b), match_(match), myersBudget_(budget), patienceBudget_(budget) {}

    void run(Box whole) {
        std::vector<Box> boxes{whole};
        while (!boxes.empty()) {
            Box box = boxes.back();
            boxes.pop_back();
            trim(box);
            if (box.aLo == box.aHi || box.bLo == box.bHi)
                continue;
            if (myersBudget_ > 0) {
                const Bisection cut = bisect(box);
                const std::size_t n = box.aHi - box.aLo;
                const std::size_t m = box.bHi - box.bLo;
                if (cut.outcome == Outcome::Disjoint)
                    continue;
                if (cut.outcome == Outcome::Split && !(cut.x == 0 && cut.y == 0) &&
                    !(cut.x == n && cut.y == m)) {
                    boxes.push_back({box.aLo, box.aLo + cut.x, box.bLo, box.bLo + cut.y});
                    boxes.push_back({box.aLo + cut.x, box.aHi, box.bLo + cut.y, box.bHi});
                    continue;
                }
                myersBudget_ = 0;
            }
            if (patienceBudget_ > 0)
                patience(box, boxes);
        }
    }

private:
    void trim(Box &box) {
        while (box.aLo < box.aHi && box.bLo < box.bHi && a_[box.aLo] == b_[box.bLo])
            match_[box.bLo++] = box.aLo++;
        while (box.aLo < box.aHi && box.bLo < box.bHi && a_[box.aHi - 1] == b_[box.bHi - 1])
            match_[--box.bHi] = --box.aHi;
    }

    // The middle snake of the box: walks the furthest-reaching paths of
    // each number of differences from both corners until they meet.
    // Both sides of the box are non-empty and differ in their first and in
    // their last line.
    Bisection bisect(const Box &box) {
        const std::string_view *a = a_.data() + box.aLo;
        const std::string_view *b = b_.data() + box.bLo;
        const auto n = static_cast<std::ptrdiff_t>(box.aHi - box.aLo);
        const auto m = static_cast<std::ptrdiff_t>(box.bHi - box.bLo);
        // d differences cost at least d * d steps: no more can be afforded.
        const auto affordable =
            static_cast<std::ptrdiff_t>(std::sqrt(static_cast<double>(myersBudget_))) + 2;
        const std::ptrdiff_t maxD = std::min((n + m + 1) / 2, affordable);
        const bool cappedByBudget = maxD < (n + m + 1) / 2;
        const std::ptrdiff_t offset = maxD;
        const std::ptrdiff_t length = 2 * maxD + 2;
        forward_.assign(static_cast<std::size_t>(length), -1);
        reverse_.assign(static_cast<std::size_t>(length), -1);
        forward_[static_cast<std::size_t>(offset + 1)] = 0;
        reverse_[static_cast<std::size_t>(offset + 1)] = 0;
        const auto v1 = [&](std::ptrdiff_t i) -> std::ptrdiff_t & {
            return forward_[static_cast<std::size_t>(i)];
        };
        const auto v2 = [&](std::ptrdiff_t i) -> std::ptrdiff_t & {
            return reverse_[static_cast<std::size_t>(i)];
        };
        const std::ptrdiff_t delta = n - m;
        // With an odd delta the forward path meets the reverse one, else the
        // reverse meets the forward.
        const bool front = delta % 2 != 0;
        std::ptrdiff_t k1start = 0, k1end = 0, k2start = 0, k2end = 0;
        std::uint64_t spent = 0;
        for (std::ptrdiff_t d = 0; d < maxD; ++d) {
            for (std::ptrdiff_t k1 = -d + k1start; k1 <= d - k1end; k1 += 2) {
                const std::ptrdiff_t k1Offset = offset + k1;
                std::ptrdiff_t x1 = k1 == -d || (k1 != d && v1(k1Offset - 1) < v1(k1Offset + 1))
                                        ? v1(k1Offset + 1)
                                        : v1(k1Offset - 1) + 1;
                std::ptrdiff_t y1 = x1 - k1;
                const std::ptrdiff_t from = x1;
                while (x1 < n && y1 < m && a[x1] == b[y1]) {
                    ++x1;
                    ++y1;
                }
                spent += 1 + static_cast<std::uint64_t>(x1 - from);
                v1(k1Offset) = x1;
                if (x1 > n) {
                    k1end += 2; // ran off the right of the box
                } else if (y1 > m) {
                    k1start += 2; // ran off its bottom
                } else if (front) {
                    const std::ptrdiff_t k2Offset = offset + delta - k1;
                    if (k2Offset >= 0 && k2Offset < length && v2(k2Offset) != -1 &&
                        x1 >= n - v2(k2Offset))
                        return charge(spent, {Outcome::Split, static_cast<std::size_t>(x1),
                                              static_cast<std::size_t>(y1)});
                }
            }
            for (std::ptrdiff_t k2 = -d + k2start; k2 <= d - k2end; k2 += 2) {
                const std::ptrdiff_t k2Offset = offset + k2;
                std::ptrdiff_t x2 = k2 == -d || (k2 != d && v2(k2Offset - 1) < v2(k2Offset + 1))
                                        ? v2(k2Offset + 1)
                                        : v2(k2Offset - 1) + 1;
                std::ptrdiff_t y2 = x2 - k2;
                const std::ptrdiff_t from = x2;
                while (x2 < n && y2 < m && a[n - x2 - 1] == b[m - y2 - 1]) {
                    ++x2;
                    ++y2;
                }
                spent += 1 + static_cast<std::uint64_t>(x2 - from);
                v2(k2Offset) = x2;
                if (x2 > n) {
                    k2end += 2;
                } else if (y2 > m) {
                    k2start += 2;
                } else if (!front) {
                    const std::ptrdiff_t k1Offset = offset + delta - k2;
                    if (k1Offset >= 0 && k1Offset < length && v1(k1Offset) != -1) {
                        const std::ptrdiff_t x1 = v1(k1Offset);
                        const std::ptrdiff_t y1 = offset + x1 - k1Offset;
                        if (x1 >= n - x2)
                            return charge(spent, {Outcome::Split, static_cast<std::size_t>(x1),
                                                  static_cast<std::size_t>(y1)});
                    }
                }
            }
            if (spent >= myersBudget_)
                return charge(spent, {Outcome::OverBudget});
        }
        return charge(spent, {cappedByBudget ? Outcome::OverBudget : Outcome::Disjoint});
    }

    Bisection charge(std::uint64_t spent, Bisection result) {
        myersBudget_ -= std::min(spent, myersBudget_);
        return result;
    }

    // The lines found exactly once on each side of the box, kept in the
    // longest run that is in order on both sides, are matched; the gaps
    // between them are boxes of their own.
    void patience(const Box &box, std::vector<Box> &boxes) {
        const std::uint64_t cost = (box.aHi - box.aLo) + (box.bHi - box.bLo);
        patienceBudget_ -= std::min(cost, patienceBudget_);
        struct Count {
            std::uint32_t inA = 0;
            std::uint32_t inB = 0;
            std::size_t posA = 0;
        };
        std::unordered_map<std::string_view, Count> counts;
        counts.reserve(box.aHi - box.aLo);
        for (std::size_t i = box.aLo; i < box.aHi; ++i) {
            Count &count = counts[a_[i]];
            ++count.inA;
            count.posA = i;
        }
        for (std::size_t j = box.bLo; j < box.bHi; ++j)
            if (const auto found = counts.find(b_[j]); found != counts.end())
                ++found->second.inB;
        // Pairs (old line, new line) of the unique lines, in new-line order.
        std::vector<std::pair<std::size_t, std::size_t>> unique;
        for (std::size_t j = box.bLo; j < box.bHi; ++j)
            if (const auto found = counts.find(b_[j]);
                found != counts.end() && found->second.inA == 1 && found->second.inB == 1)
                unique.emplace_back(found->second.posA, j);
        if (unique.empty())
            return;

        // The longest run increasing in old-line order (patience sorting).
        std::vector<std::size_t> tails; // per run length, the pair ending the best run
        std::vector<std::size_t> before(unique.size(), kUnmatched);
        for (std::size_t k = 0; k < unique.size(); ++k) {
            const auto place =
                std::lower_bound(tails.begin(), tails.end(), unique[k].first,
                                 [&](std::size_t t, std::size_t a) { return unique[t].first < a; });
            if (place != tails.begin())
                before[k] = *(place - 1);
            if (place == tails.end())
                tails.push_back(k);
            else
                *place = k;
        }
        std::vector<std::size_t> run;
        for (std::size_t k = tails.back(); k != kUnmatched; k = before[k])
            run.push_back(k);
        std::reverse(run.begin(), run.end());

        std::size_t aFrom = box.aLo, bFrom = box.bLo;
        for (const std::size_t k : run) {
            const auto [i, j] = unique[k];
            match_[j] = i;
            boxes.push_back({aFrom, i, bFrom, j});
            aFrom = i + 1;
            bFrom = j + 1;
        }
        boxes.push_back({aFrom, box.aHi, bFrom, box.bHi});
    }

    const Lines &a_;
    const Lines &b_;
    std::vector<std::size_t> &match_;
    std::uint64_t myersBudget_;
    std::uint64_t patienceBudget_;
    std::vector<std::ptrdiff_t> forward_, reverse_;
};

} // namespace

std::vector<std::size_t> matchLines(const std::vector<std::string_view> &was,
                                    const std::vector<std::string_view> &now,
                                    std::uint64_t budget) {
    std::vector<std::size_t> match(now.size(), kUnmatched);
    Differ(was, now, match, budget).run({0, was.size(), 0, now.size()});
    return match;
}

} // namespace kest4
