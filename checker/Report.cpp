// kest4-check's outputs: the report, --list and --problems.

#include "Report.h"

#include "Findings.h"
#include "LookAlike.h"
#include "PhraseFile.h"
#include "PhraseLine.h"
#include "Problem.h"
#include "Random.h"
#include "TextSource.h"
#include "Texts.h"

#include <cstdio>
#include <ostream>

namespace kest4 {

namespace {

// Prints one mode's name, then whether it can form problems; when it cannot, the inspection's
// reason follows on the same line.
void writeMode(std::ostream &out, const QuizMode &mode, const ModeCheck &check) {
    out << mode.name << ": ";
    if (check.canFormProblems)
        out << "can form problems\n";
    else
        out << "cannot form problems; " << check.whyNot << '\n';
}

// Reads the whole file for --list and --problems; if it cannot, says why.
bool readWhole(const std::string &path, PhraseFileRead &read, std::ostream &err) {
    read = readPhraseFile(path);
    Inspection::Status status{};
    std::string error;
    // readWent judges the read and fills in a status and an error text; the status is not used
    // here, and only the text reaches err.
    if (readWent(path, read, status, error))
        return true;
    err << "kest4-check: " << error << '\n';
    return false;
}

} // namespace

int writeReport(const std::string &path, const Inspection &inspection, std::ostream &out,
                std::ostream &err) {
    // A failed inspection prints only its error, with no summary or verdict, and exits with
    // kCheckCannotRead.
    if (inspection.status != Inspection::Status::Inspected) {
        err << "kest4-check: " << inspection.error << '\n';
        return kCheckCannotRead;
    }
    // The singular "phrase line" is used only when the count is exactly 1.
    out << path << ": " << inspection.phraseLines
        << (inspection.phraseLines == 1 ? " phrase line: " : " phrase lines: ")
        << inspection.rightLines << " right, " << inspection.wrongLines << " wrong, "
        << inspection.noKindLines << " of no kind; " << inspection.droppedLines
        << " blank and comment lines dropped; text " << encodingName(inspection.encoding) << '\n';
    if (inspection.accepted)
        out << "verdict: accepted\n";
    else
        out << "verdict: refused: " << kBadDataMessage << '\n';
    writeMode(out, kClickRight, inspection.clickRight);
    writeMode(out, kClickWrong, inspection.clickWrong);

    // A stream that has failed ends the report at once with kCheckCannotRead, before any further
    // findings are written.
    for (const Finding &f : inspection.findings) {
        if (!out)
            return kCheckCannotRead;
        // A text given twice is named by the other phrase's ID, in its message.
        const bool ownId =
            f.id >= 0 && f.kind != FindingKind::SameText && f.kind != FindingKind::Repeated;
        out << path << ':' << f.fileLine << ": warning: " << f.message
            << (ownId ? idNote(f.id) : std::string()) << '\n';
    }
    // One note for each finding kind with a nonzero unlisted count; for example, 3 unlisted gives
    // "3 more … are not listed".
    for (std::size_t kind = 0; kind < kFindingKinds; ++kind)
        if (const std::uint64_t more = inspection.unlisted[kind])
            out << path << ": note: " << more << " more "
                << findingKindName(static_cast<FindingKind>(kind), more)
                << (more == 1 ? " is not listed\n" : " are not listed\n");
    // The exit status comes from playable(), so an accepted file can still exit with kCheckRefused
    // when a mode cannot form problems.
    return inspection.playable() ? kCheckAccepted : kCheckRefused;
}

int writeList(const std::string &path, std::ostream &out, std::ostream &err) {
    PhraseFileRead read;
    if (!readWhole(path, read, err))
        return kCheckCannotRead;
    // The row is reused across lines so that its buffer grows only once, and it is written in a
    // single insertion so that a failed write is caught row by row.
    std::string row;
    for (std::int32_t id = 0; id < read.list.count(); ++id) {
        const std::string_view line = read.list.line(id);
        const PhraseParts parts = splitPhraseLine(line);
        // Lines with a kind letter other than r or w get '-' and their whole line as the phrase,
        // plus an empty explanation, so every row still has four tab-separated columns.
        const bool kinded = parts.kind == 'r' || parts.kind == 'w';
        row = std::to_string(id);
        row += '\t';
        row += kinded ? parts.kind : '-';
        row += '\t';
        row += escapeForList(kinded ? parts.phrase : line, read.list.encoding());
        row += '\t';
        if (kinded)
            row += escapeForList(parts.explanation, read.list.encoding());
        row += '\n';
        if (!(out << row))
            return kCheckCannotRead;
    }
    return kCheckAccepted;
}

int writeProblems(const std::string &path, std::uint64_t count, std::uint64_t seed,
                  const QuizMode &mode, std::ostream &out, std::ostream &err) {
    PhraseFileRead read;
    if (!readWhole(path, read, err))
        return kCheckCannotRead;
    const PhraseList &list = read.list;
    // The check is done once before the loop, and the loop then takes formProblem's result without
    // checking it.
    if (!canFormProblem(list, mode.target, mode.other)) {
        err << "kest4-check: " << path << ": "
            << cannotPlayMessage(mode, list.countOfKind(mode.target), list.countOfKind(mode.other),
                                 true)
            << '\n';
        return kCheckRefused;
    }
    // The random source is seeded only here, so the same seed, mode and file give the same
    // problems.
    SeededRandom random(seed);
    // targetSlot indexes this string, so slots 0 to 3 print as A to D.
    static constexpr char kSlotLetters[] = "ABCD";
    for (std::uint64_t n = 0; n < count; ++n) {
        const Problem p = *formProblem(list, mode.target, mode.other, random);
        out << "A=" << p.lineOfSlot[0] << " B=" << p.lineOfSlot[1] << " C=" << p.lineOfSlot[2]
            << " D=" << p.lineOfSlot[3] << " target=" << kSlotLetters[p.targetSlot] << '\n';
        // A reader that has gone, or a full disk, ends the output at once.
        if (!out)
            return kCheckCannotRead;
    }
    return kCheckAccepted;
}

std::string escapeForList(std::string_view bytes, TextEncoding encoding) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size());
    // Writes one byte as \x followed by two lowercase hex digits; for example, 0x1B becomes \x1b.
    const auto byte = [&](unsigned char c) {
        out += "\\x";
        out += kHex[c >> 4];
        out += kHex[c & 0xF];
    };
    for (std::size_t i = 0; i < bytes.size();) {
        const char ch = bytes[i];
        const auto c = static_cast<unsigned char>(ch);
        // ASCII bytes take one of four paths and always advance by exactly one byte.
        if (c < 0x80) {
            if (ch == '\\')
                out += "\\\\";
            else if (ch == '\t')
                out += "\\t";
            else if (c < 0x20 || c == 0x7F)
                byte(c);
            else
                out += ch;
            ++i;
            continue;
        }
        // For Windows-1252, length is forced to 0 so every byte above 0x7F is escaped on its own;
        // for UTF-8, a length of 0 marks a byte that starts no valid sequence.
        const std::size_t length =
            encoding == TextEncoding::Windows1252 ? 0 : utf8SequenceLength(bytes.substr(i));
        if (length == 0) {
            // A byte that is not part of a UTF-8 character.
            byte(c);
            ++i;
            continue;
        }
        const char32_t cp = utf8CodePoint(bytes.substr(i), length);
        if ((cp >= 0x80 && cp < 0xA0) || cp == 0x2028 || cp == 0x2029 || isInvisible(cp)) {
            char code[16];
            std::snprintf(code, sizeof code, "\\u{%X}", static_cast<unsigned>(cp));
            out += code;
        } else {
            // Any other character is copied as its original bytes, which keeps the output valid
            // UTF-8.
            out.append(bytes.substr(i, length));
        }
        i += length;
    }
    return out;
}

} // namespace kest4
