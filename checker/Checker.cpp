// kest4-check's command line: its arguments, which output it writes, and
// its exit status.

#include "Checker.h"

#include "PhraseFile.h"
#include "Random.h"
#include "Texts.h"

#include <charconv>
#include <new>
#include <ostream>
#include <system_error>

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

template <typename Number> bool parseNumber(std::string_view text, Number &value) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() && !text.empty();
}

int usageError(std::ostream &err, const std::string &what) {
    err << "kest4-check: " << what << "\n" << kUsage;
    return kCheckCannotRead;
}

// Says that memory ran out while a file was checked, naming it when it is
// known; the message itself may find no memory left.
int notEnoughMemory(const std::string *path, std::ostream &err) {
    try {
        if (path != nullptr) {
            err << "kest4-check: " << cannotReadMessage(displayName(*path), kNotEnoughMemoryReason)
                << '\n';
            return kCheckCannotRead;
        }
    } catch (const std::bad_alloc &) {
    }
    err << "kest4-check: not enough memory\n";
    return kCheckCannotRead;
}

int runCommand(const std::vector<std::string> &arguments, std::ostream &out, std::ostream &err,
               const CheckerOptions &options, const std::string *&file) {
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
            file = &a;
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
        return writeReport(files.front(), inspectFile(files.front(), options), out, err);
    case Command::List:
        return writeList(files.front(), out, err);
    case Command::Problems:
        return writeProblems(files.front(), count, seed, *mode, out, err);
    }
    return kCheckCannotRead;
}

} // namespace

int runChecker(const std::vector<std::string> &arguments, std::ostream &out, std::ostream &err,
               const CheckerOptions &options) {
    // Memory may run out anywhere, on either thread of the report: the
    // command ends, saying so.
    const std::string *file = nullptr;
    try {
        return runCommand(arguments, out, err, options, file);
    } catch (const std::bad_alloc &) {
        return notEnoughMemory(file, err);
    }
}

} // namespace kest4
