// The inspection as a whole: reads the text once (a large one in parts, on
// two threads, joined in file order), makes its keys again as the window
// reads a Windows-1252 file, compares in full the texts whose keys match,
// and puts what was found into the result.

#include "Inspection.h"

#include "PartInspector.h"
#include "PhraseFile.h"
#include "Problem.h"
#include "QuizMode.h"
#include "SameTexts.h"
#include "TextSource.h"
#include "Texts.h"
#include "TwoThreads.h"

#include <cstring>
#include <new>

namespace kest4 {

namespace {

// A large file is read in this many parts, one for each of two threads. More
// parts (4 and 8 were tried) cost more in each part's own reading and sorting
// than they save in one thread waiting for the other.
constexpr std::uint64_t kParts = 2;

bool readWent(const TextSource &source, const TextRead &read, Inspection &result) {
    return readWent(source.path(), read, result.status, result.error);
}

// The first reading, into `inspector`. A large text is read in parts that
// begin where lines begin, by two threads that each take the next part
// left, sorting its keys as they go; the parts are then joined in order.
// What the reading shows is the same however the text is parted.
bool readOnce(const TextSource &source, const InspectOptions &options, PartInspector &inspector,
              TextRead &read, Inspection &result) {
    const std::uint64_t textBytes = source.size();
    std::vector<std::uint64_t> starts{0};
    if (textBytes >= options.partsFrom) {
        const std::uint64_t partBytes =
            options.partBytes > 0 ? options.partBytes : textBytes / kParts + 1;
        for (;;) {
            const std::uint64_t next = source.lineStartFrom(starts.back() + partBytes);
            if (next == 0 || next >= textBytes)
                break;
            starts.push_back(next);
        }
    }
    if (starts.size() == 1) {
        read = source.read(&inspector);
        return readWent(source, read, result);
    }
    const std::size_t parts = starts.size();
    std::vector<PartInspector> inspectors;
    inspectors.reserve(parts);
    for (std::size_t k = 0; k < parts; ++k) {
        const std::uint64_t to = k + 1 < parts ? starts[k + 1] : textBytes;
        inspectors.emplace_back(to - starts[k], inspector.hashMask(), starts[k]);
        inspectors.back().findings.keepUnlistedLines(options.unlistedLines);
    }
    std::vector<TextRead> reads(parts);
    onTwoThreads(parts, [&](std::size_t k) {
        const std::uint64_t to = k + 1 < parts ? starts[k + 1] : ~std::uint64_t{0};
        reads[k] = source.read(&inspectors[k], {starts[k], to});
        inspectors[k].sortPlaced();
    });

    if (!readWent(source, reads[0], result))
        return false;
    inspector = std::move(inspectors[0]);
    read = std::move(reads[0]);
    for (std::size_t k = 1; k < parts; ++k) {
        // Past a NUL byte nothing is read.
        if (inspector.textEnded)
            break;
        if (!readWent(source, reads[k], result))
            return false;
        inspector.append(inspectors[k]);
        read.counts = joinedCounts(read.counts, reads[k].counts);
    }
    return true;
}

// Texts whose keys match are compared in full before they are called the
// same: the phrases of each key marked both ways, or more than once one way,
// are read again.
bool compareTexts(const TextSource &source, PartInspector &inspector, bool utf8,
                  Inspection &result) {
    FindingList &findings = inspector.findings;
    if (inspector.placesKept) {
        // Every phrase's place is known: only the lines of those keys are read.
        inspector.sortPlaced();
        std::size_t groups = 0;
        const std::vector<WantedLine> wanted =
            linesToCompare(PartInspector::runsOf(inspector), groups);
        inspector.clear();
        SameTexts same(groups);
        same.keepRepeatLines(findings.keepsUnlistedLines());
        if (!wanted.empty()) {
            if (const int error = readTextsAgain(source, wanted, utf8, same); error != 0) {
                result.status = Inspection::Status::CannotRead;
                result.error = cannotReadMessage(displayName(source.path()),
                                                 std::string(std::strerror(error)) + ".");
                return false;
            }
        }
        same.addFindings(findings);
        return true;
    }
    const std::size_t longTexts = textsToCompare(inspector.keys, source.size());
    const std::vector<std::uint32_t> shortTexts =
        shortTextsToCompare(inspector.shortRight, inspector.shortWrong);
    inspector.shortRight = {};
    inspector.shortWrong = {};
    inspector.keys.resize(longTexts);
    inspector.keys.shrink_to_fit();
    if (longTexts + shortTexts.size() > 0) {
        TextsFinder finder(inspector.keys, longTexts, shortTexts, utf8, inspector.hashMask());
        finder.same.keepRepeatLines(findings.keepsUnlistedLines());
        if (!readWent(source, source.read(&finder), result))
            return false;
        finder.same.addFindings(findings);
    }
    return true;
}

ModeCheck modeCheck(const QuizMode &mode, const PhraseList &counts) {
    ModeCheck check;
    check.canFormProblems = canFormProblem(counts, mode.target, mode.other);
    if (!check.canFormProblems)
        check.whyNot = cannotPlayMessage(mode, counts.countOfKind(mode.target),
                                         counts.countOfKind(mode.other), true);
    return check;
}

Inspection inspect(const TextSource &source, const InspectOptions &options) {
    Inspection result;
    const std::uint64_t hashMask =
        options.keyBits >= 33 ? kHashBits : kHashBits & ~(~std::uint64_t{0} >> options.keyBits);
    PartInspector inspector(source.size(), hashMask);
    inspector.findings.keepUnlistedLines(options.unlistedLines);
    TextRead read;
    if (!readOnce(source, options, inspector, read, result))
        return result;
    const PhraseList counts = listOfCounts(read.counts);
    FindingList &findings = inspector.findings;
    const bool utf8 = counts.encoding() != TextEncoding::Windows1252;

    if (!utf8) {
        const std::uint64_t invalid = source.firstInvalidUtf8Offset();
        const TextSource::Place place = source.placeOfByte(invalid);
        const std::uint64_t column = invalid - place.lineStart;
        findings.add(FindingKind::Encoding, place.fileLine, column, column + 1,
                     [] { return kEncodingMessage; });
        // No character of Windows-1252 is invisible in that way; and texts
        // first compared and measured as UTF-8 are compared and measured
        // again as the window shows them.
        findings.drop(FindingKind::Invisible);
        if (inspector.nonAscii) {
            findings.drop(FindingKind::DrawnSmaller);
            findings.drop(FindingKind::DrawnCut);
            Rekeyer rekeyer(inspector);
            if (!readWent(source, source.read(&rekeyer), result))
                return result;
        }
    }
    if (!compareTexts(source, inspector, utf8, result))
        return result;
    inspector.clear();

    result.phraseLines = inspector.phraseLines;
    result.rightLines = counts.rightCount();
    result.wrongLines = counts.wrongCount();
    result.noKindLines = inspector.phraseLines - result.rightLines - result.wrongLines;
    result.droppedLines = inspector.dropped;
    result.encoding = counts.encoding();
    result.accepted = validFirstKinds(inspector.firstKinds);
    result.clickRight = modeCheck(kClickRight, counts);
    result.clickWrong = modeCheck(kClickWrong, counts);
    result.findings = findings.listed();
    for (std::size_t k = 0; k < kFindingKinds; ++k)
        result.unlisted[k] = findings.unlisted(static_cast<FindingKind>(k));
    result.unlistedLines = findings.unlistedLines();
    return result;
}

Inspection cannotRead(std::string error) {
    Inspection result;
    result.status = Inspection::Status::CannotRead;
    result.error = std::move(error);
    return result;
}

} // namespace

Inspection inspectText(std::string_view bytes, const InspectOptions &options) {
    // A text of more than the drill reads: keys cannot place its lines.
    if (bytes.size() > kMaxPhraseFileBytes)
        return cannotRead(tooLargeReason(kMaxPhraseFileBytes));
    try {
        return inspect(TextSource::memory(bytes), options);
    } catch (const std::bad_alloc &) {
        return cannotRead(std::string(kNotEnoughMemoryReason));
    }
}

Inspection inspectFile(const std::string &path, const InspectOptions &options) {
    try {
        return inspect(TextSource::file(path), options);
    } catch (const std::bad_alloc &) {
        return cannotRead(cannotReadMessage(displayName(path), kNotEnoughMemoryReason));
    }
}

} // namespace kest4
