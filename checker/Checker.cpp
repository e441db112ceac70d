#include "Checker.h"

#include "PhraseFile.h"
#include "PhraseLine.h"
#include "Problem.h"
#include "QuizMode.h"
#include "Texts.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <map>
#include <ostream>
#include <string_view>
#include <sys/stat.h>

namespace kest4 {

namespace {

constexpr std::string_view kUsage =
    "Usage: kest4-check FILE\n"
    "       kest4-check --list FILE\n"
    "       kest4-check --problems N [--seed S] [--mode right|wrong] FILE\n"
    "\n"
    "Checks a KEST4 question file as the program reads it.\n"
    "  FILE                 report: summary, verdict, playable modes, one line per finding\n"
    "  --list               the phrase list: ID, kind (r, w or -), phrase, explanation\n"
    "  --problems N         N problems formed as the program forms them\n"
    "  --seed S             seed for --problems (default: from the clock)\n"
    "  --mode right|wrong   ClickRight (default) or ClickWrong for --problems\n"
    "Exit status: 0 accepted and both modes playable, 1 refused or a mode not playable,\n"
    "2 file missing or unreadable, or wrong usage.\n";

struct Finding {
    std::uint64_t fileLine;
    std::string text;
};

std::string byteName(unsigned char c) {
    if (c >= 0x20 && c < 0x7F)
        return std::string("'") + static_cast<char>(c) + "'";
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%02X", c);
    return buf;
}

std::string idNote(std::int32_t id) {
    return " (ID " + std::to_string(id) + ")";
}

// Collects the findings of a file while it is read.
class Inspector : public LineObserver {
public:
    void line(const FileLineEvent &e) override {
        if (e.cutBytes > 0)
            add(e.fileLine, "the line is longer than " + std::to_string(kMaxLineBytes) +
                                " bytes; only its first " + std::to_string(kMaxLineBytes) +
                                " are read (" + std::to_string(e.cutBytes) + " bytes ignored)" +
                                (e.id >= 0 ? idNote(e.id) : ""));
        if (e.lineClass != FileLineEvent::Class::Phrase) {
            ++dropped;
            return;
        }
        fileLineOfId.push_back(e.fileLine);
        const auto first = static_cast<unsigned char>(e.text.front());
        if (first == 'r' || first == 'w')
            phraseLine(e);
        else
            add(e.fileLine,
                "line of no kind: " + noKindReason(e) + "; it is never shown" + idNote(e.id));
    }

    void textEndedByNul(std::uint64_t fileLine) override {
        add(fileLine, "a NUL byte ends the text here; nothing after it is read");
    }

    void add(std::uint64_t fileLine, std::string text) {
        findings.push_back({fileLine, std::move(text)});
    }

    std::vector<std::uint64_t> fileLineOfId;
    std::vector<Finding> findings;
    std::uint64_t dropped = 0;

private:
    std::string noKindReason(const FileLineEvent &e) const {
        const auto first = static_cast<unsigned char>(e.text.front());
        if (e.fileLine == 1 && e.text.substr(0, 3) == "\xEF\xBB\xBF")
            return "the file begins with a byte-order mark, which is read as text; save the "
                   "file without it";
        if (first == 'R' || first == 'W')
            return std::string("it begins with a capital '") + static_cast<char>(first) +
                   "'; kind letters are lower-case 'r' and 'w'";
        if (first == ' ')
            return "a blank stands before the kind letter";
        if (first == '\t')
            return "a tab stands before the kind letter";
        if (first < ' ')
            return "a control character (" + byteName(first) + ") stands before the kind letter";
        return "it begins with " + byteName(first) + ", which is neither 'r' nor 'w'";
    }

    void phraseLine(const FileLineEvent &e) {
        const PhraseParts parts = splitPhraseLine(e.text);
        if (parts.phrase.empty())
            add(e.fileLine, "the phrase text is empty" + idNote(e.id));
        if (parts.kind == 'w' && parts.explanation.empty())
            add(e.fileLine, "a wrong phrase without explanation; the learner sees only the "
                            "default text" +
                                idNote(e.id));
        if (parts.phrase.empty())
            return;
        auto &seen = firstOfKind_[std::string(parts.phrase)];
        auto &mine = parts.kind == 'r' ? seen.right : seen.wrong;
        const auto &theirs = parts.kind == 'r' ? seen.wrong : seen.right;
        if (theirs.id >= 0 && mine.id < 0)
            add(e.fileLine, std::string("the same phrase text is marked '") + parts.kind +
                                "' here and '" + (parts.kind == 'r' ? 'w' : 'r') + "' on line " +
                                std::to_string(theirs.fileLine) + idNote(theirs.id));
        if (mine.id < 0)
            mine = {e.fileLine, e.id};
    }

    struct Place {
        std::uint64_t fileLine = 0;
        std::int32_t id = -1;
    };
    struct Kinds {
        Place right, wrong;
    };
    std::map<std::string, Kinds, std::less<>> firstOfKind_;
};

// File line (one-based) on which the byte at `offset` stands.
std::uint64_t fileLineAt(const std::string &path, std::uint64_t offset) {
    std::ifstream in(path, std::ios::binary);
    std::uint64_t line = 1;
    char previous = '\0';
    char c;
    for (std::uint64_t i = 0; i < offset && in.get(c); ++i) {
        if (c == '\r' || (c == '\n' && previous != '\r'))
            ++line;
        previous = c;
    }
    return line;
}

// Offset of the first byte that is not valid UTF-8 in the text of the file
// (up to its first NUL byte).
std::uint64_t firstInvalidUtf8Offset(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    Utf8Validator v;
    char buffer[1 << 16];
    while (v.stillValid() && in) {
        in.read(buffer, sizeof buffer);
        std::string_view piece(buffer, static_cast<std::size_t>(in.gcount()));
        const std::size_t nul = piece.find('\0');
        v.feed(piece.substr(0, nul));
        if (nul != std::string_view::npos)
            break;
    }
    return v.firstInvalidOffset();
}

bool readOrReport(const std::string &path, PhraseFileRead &read, std::ostream &err,
                  LineObserver *observer = nullptr) {
    read = readPhraseFile(path, observer);
    if (read.status == PhraseFileRead::Status::Loaded)
        return true;
    if (read.status == PhraseFileRead::Status::Failed) {
        err << "kest4-check: " << read.error << '\n';
        return false;
    }
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0)
        err << "kest4-check: " << path << ": not a regular file; a question file must be one\n";
    else
        err << "kest4-check: " << path << ": no such file\n";
    return false;
}

std::string modeLine(const QuizMode &mode, const PhraseList &list) {
    std::string text = std::string(mode.name) + ": ";
    if (canFormProblem(list, mode.target, mode.other))
        return text + "can form problems";
    return text + "cannot form problems; " +
           cannotPlayMessage(mode, list.countOfKind(mode.target), list.countOfKind(mode.other),
                             true);
}

std::string_view encodingName(TextEncoding e) {
    switch (e) {
    case TextEncoding::Ascii:
        return "ASCII";
    case TextEncoding::Utf8:
        return "UTF-8";
    case TextEncoding::Windows1252:
        return "Windows-1252";
    }
    return "";
}

int report(const std::string &path, std::ostream &out, std::ostream &err) {
    Inspector inspector;
    PhraseFileRead read;
    if (!readOrReport(path, read, err, &inspector))
        return kCheckCannotRead;
    const PhraseList &list = read.list;

    if (list.encoding() == TextEncoding::Windows1252)
        inspector.add(fileLineAt(path, firstInvalidUtf8Offset(path)),
                      "the file is neither valid UTF-8 nor plain ASCII; it is shown as "
                      "Windows-1252");

    const std::int32_t right = list.rightCount();
    const std::int32_t wrong = list.wrongCount();
    out << path << ": " << list.count() << " phrase lines: " << right << " right, " << wrong
        << " wrong, " << (list.count() - right - wrong) << " of no kind; " << inspector.dropped
        << " blank and comment lines dropped; text " << encodingName(list.encoding()) << '\n';

    const bool valid = ValidatePhraseList(list);
    if (valid)
        out << "verdict: accepted\n";
    else
        out << "verdict: refused: " << kBadDataMessage << '\n';
    const bool rightPlayable = canFormProblem(list, kClickRight.target, kClickRight.other);
    const bool wrongPlayable = canFormProblem(list, kClickWrong.target, kClickWrong.other);
    out << modeLine(kClickRight, list) << '\n' << modeLine(kClickWrong, list) << '\n';

    std::stable_sort(inspector.findings.begin(), inspector.findings.end(),
                     [](const Finding &a, const Finding &b) { return a.fileLine < b.fileLine; });
    for (const Finding &f : inspector.findings)
        out << path << ':' << f.fileLine << ": warning: " << f.text << '\n';

    return valid && rightPlayable && wrongPlayable ? kCheckAccepted : kCheckRefused;
}

int list(const std::string &path, std::ostream &out, std::ostream &err) {
    PhraseFileRead read;
    if (!readOrReport(path, read, err))
        return kCheckCannotRead;
    std::string row;
    for (std::int32_t id = 0; id < read.list.count(); ++id) {
        const std::string_view line = read.list.line(id);
        const PhraseParts parts = splitPhraseLine(line);
        const bool kinded = parts.kind == 'r' || parts.kind == 'w';
        row = std::to_string(id);
        row += '\t';
        row += kinded ? parts.kind : '-';
        row += '\t';
        row += escapeForList(kinded ? parts.phrase : line);
        row += '\t';
        if (kinded)
            row += escapeForList(parts.explanation);
        row += '\n';
        out << row;
    }
    return kCheckAccepted;
}

template <typename Number> bool parseNumber(std::string_view text, Number &value) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() && !text.empty();
}

int problems(std::uint64_t count, std::uint64_t seed, const QuizMode &mode, const std::string &path,
             std::ostream &out, std::ostream &err) {
    PhraseFileRead read;
    if (!readOrReport(path, read, err))
        return kCheckCannotRead;
    const PhraseList &list = read.list;
    if (!canFormProblem(list, mode.target, mode.other)) {
        err << "kest4-check: " << path << ": "
            << cannotPlayMessage(mode, list.countOfKind(mode.target), list.countOfKind(mode.other),
                                 true)
            << '\n';
        return kCheckRefused;
    }
    SeededRandom random(seed);
    static constexpr char kSlotLetters[] = "ABCD";
    for (std::uint64_t n = 0; n < count; ++n) {
        const Problem p = *formProblem(list, mode.target, mode.other, random);
        out << "A=" << p.lineOfSlot[0] << " B=" << p.lineOfSlot[1] << " C=" << p.lineOfSlot[2]
            << " D=" << p.lineOfSlot[3] << " target=" << kSlotLetters[p.targetSlot] << '\n';
    }
    return kCheckAccepted;
}

int usageError(std::ostream &err, const std::string &what) {
    err << "kest4-check: " << what << "\n" << kUsage;
    return kCheckCannotRead;
}

} // namespace

std::string escapeForList(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (ch == '\\') {
            out += "\\\\";
        } else if (ch == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7F) {
            static constexpr char kHex[] = "0123456789abcdef";
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        } else {
            out += ch;
        }
    }
    return out;
}

int runChecker(const std::vector<std::string> &arguments, std::ostream &out, std::ostream &err) {
    enum class Command { Report, List, Problems } command = Command::Report;
    std::uint64_t count = 0;
    std::uint64_t seed = clockSeed();
    const QuizMode *mode = &kClickRight;
    std::vector<std::string> files;
    bool optionsDone = false;

    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string &a = arguments[i];
        const auto value = [&](std::string &v) {
            if (i + 1 >= arguments.size())
                return false;
            v = arguments[++i];
            return true;
        };
        std::string v;
        if (optionsDone || a.empty() || a[0] != '-' || a == "-") {
            files.push_back(a);
        } else if (a == "--") {
            optionsDone = true;
        } else if (a == "--help" || a == "-h") {
            out << kUsage;
            return kCheckAccepted;
        } else if (a == "--list") {
            command = Command::List;
        } else if (a == "--problems") {
            command = Command::Problems;
            if (!value(v) || !parseNumber(v, count))
                return usageError(err, "--problems needs a number of problems");
        } else if (a == "--seed") {
            if (!value(v) || !parseNumber(v, seed))
                return usageError(err, "--seed needs a non-negative whole number");
        } else if (a == "--mode") {
            if (!value(v) || (v != "right" && v != "wrong"))
                return usageError(err, "--mode is right or wrong");
            mode = v == "right" ? &kClickRight : &kClickWrong;
        } else {
            return usageError(err, "unknown option " + a);
        }
    }
    if (files.size() != 1)
        return usageError(err, files.empty() ? "no question file named" : "one question file only");

    switch (command) {
    case Command::Report:
        return report(files.front(), out, err);
    case Command::List:
        return list(files.front(), out, err);
    case Command::Problems:
        return problems(count, seed, *mode, files.front(), out, err);
    }
    return kCheckCannotRead;
}

} // namespace kest4
