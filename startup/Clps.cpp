/*
 * Turns the program's command-line parameters into question settings and messages. takeClps starts
 * from the defaults, keeps at most kMaxClps parameters and cuts each with cutClp. Unless the first
 * cut parameter equals the sentinel, it hands them to ApplyClps. ApplyClps reports each
 * unrecognised clp and applies the recognised ones in order, so a later QF: or QP: overrides an
 * earlier one; SIC is accepted but changes nothing here.
 */
#include "Clps.h"

#include "TextEncoding.h"
#include "Texts.h"

#include <algorithm>

namespace kest4 {

namespace {

char upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// The clp's character at a zero-based position, as a capital; NUL beyond its end.
char upperAt(const std::string &clp, std::size_t i) {
    return i < clp.size() ? upper(clp[i]) : '\0';
}

} // namespace

std::vector<std::string> commandLineParameters(int argc, const char *const *argv) {
    std::vector<std::string> parameters;
    for (int i = 1; i < argc && argv[i]; ++i)
        parameters.emplace_back(argv[i]);
    return parameters;
}

QuestionSettings defaultQuestionSettings(char separator) {
    return {std::string("data") + separator, "Kest4Q1d.TXT", false};
}

std::string cutClp(const std::string &parameter) {
    std::size_t bytes = 0;
    // A whole UTF-8 character where one stands, else a single byte.
    for (std::size_t chars = 0; chars < kMaxClpChars && bytes < parameter.size(); ++chars)
        bytes +=
            std::max<std::size_t>(1, utf8SequenceLength(std::string_view(parameter).substr(bytes)));
    return parameter.substr(0, bytes);
}

bool CheckClp(const std::string &clp) {
    // Fewer than three bytes is unrecognised, so a bare "QF" gives a message.
    if (clp.size() < 3)
        return false;
    const std::string head{upper(clp[0]), upper(clp[1]), upper(clp[2])};
    return head == "SIC" || head == "QF:" || head == "QP:" || head == "QFD";
}

std::vector<std::string> ApplyClps(const std::vector<std::string> &clps, QuestionSettings &settings,
                                   char separator) {
    std::vector<std::string> messages;
    for (const std::string &clp : clps) {
        if (!CheckClp(clp))
            messages.emplace_back(kUnrecognisedClpMessage);
        // SIC and unrecognised clps change no setting, since no unrecognised head matches the
        // cases below.
        if (upperAt(clp, 0) != 'Q')
            continue;
        const char second = upperAt(clp, 1);
        const char third = upperAt(clp, 2);
        if (second == 'F' && third == ':')
            settings.QuestionFileName = clp.substr(3);
        if (second == 'P' && third == ':') {
            settings.QuestionPath = clp.substr(3);
            // An empty folder stays empty: the current folder.
            if (!settings.QuestionPath.empty() && settings.QuestionPath.back() != separator)
                settings.QuestionPath += separator;
        }
        if (second == 'F' && third == 'D')
            settings.DirectFile = true;
    }
    return messages;
}

ClpOutcome takeClps(const std::vector<std::string> &parameters, char separator) {
    ClpOutcome outcome;
    outcome.settings = defaultQuestionSettings(separator);
    if (parameters.empty())
        return outcome;
    std::size_t n = parameters.size();
    // The one too-many message comes before any unrecognised-clp messages, and parameters past the
    // seventh are never looked at.
    if (n > kMaxClps) {
        outcome.messages.emplace_back(kTooManyClpsMessage);
        n = kMaxClps;
    }
    std::vector<std::string> clps;
    clps.reserve(n);
    for (std::size_t i = 0; i < n; ++i)
        clps.push_back(cutClp(parameters[i]));
    // The sentinel is matched exactly, case included, and only as the first clp; a too-many
    // message is still returned.
    if (clps.front() == kNoClpSentinel)
        return outcome;
    auto messages = ApplyClps(clps, outcome.settings, separator);
    outcome.messages.insert(outcome.messages.end(), messages.begin(), messages.end());
    return outcome;
}

} // namespace kest4
