#include "Clps.h"

namespace kest4 {

namespace {

char upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Length in bytes of the character starting at s[i]: a whole UTF-8 sequence
// when one stands there, else a single byte.
std::size_t characterLength(const std::string &s, std::size_t i) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t len = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 1;
    if (c >= 0xF5)
        len = 1;
    if (i + len > s.size())
        return 1;
    for (std::size_t k = 1; k < len; ++k)
        if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
            return 1;
    return len;
}

// The clp's character at a zero-based position, as a capital; NUL beyond its end.
char upperAt(const std::string &clp, std::size_t i) {
    return i < clp.size() ? upper(clp[i]) : '\0';
}

} // namespace

QuestionSettings defaultQuestionSettings(char separator) {
    return {std::string("data") + separator, "Kest4Q1d.TXT", false};
}

std::string cutClp(const std::string &parameter) {
    std::size_t bytes = 0;
    for (std::size_t chars = 0; chars < kMaxClpChars && bytes < parameter.size(); ++chars)
        bytes += characterLength(parameter, bytes);
    return parameter.substr(0, bytes);
}

bool CheckClp(const std::string &clp) {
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
    if (n > kMaxClps) {
        outcome.messages.emplace_back(kTooManyClpsMessage);
        n = kMaxClps;
    }
    std::vector<std::string> clps;
    clps.reserve(n);
    for (std::size_t i = 0; i < n; ++i)
        clps.push_back(cutClp(parameters[i]));
    if (clps.front() == kNoClpSentinel)
        return outcome;
    auto messages = ApplyClps(clps, outcome.settings, separator);
    outcome.messages.insert(outcome.messages.end(), messages.begin(), messages.end());
    return outcome;
}

} // namespace kest4
