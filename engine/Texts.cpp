#include "Texts.h"

#include "QuizMode.h"

namespace kest4 {

namespace {
std::string lines(std::int32_t n, char letter) {
    return std::to_string(n) + (n == 1 ? " line" : " lines") + " beginning '" + letter + "'";
}
} // namespace

std::string cannotPlayMessage(const QuizMode &mode, std::int32_t targetLines,
                              std::int32_t otherLines, bool loaded) {
    std::string text = std::string(mode.name) +
                       " cannot be played: it needs at least one line "
                       "beginning '" +
                       mode.target + "' and three beginning '" + mode.other + "'";
    if (!loaded)
        return text + ", and no question file has been loaded yet. Choose Start round.";
    return text + ", and the phrases loaded have " + lines(targetLines, mode.target) + " and " +
           lines(otherLines, mode.other) + ".";
}

std::string directFileMissingMessage(std::string_view questionFile) {
    return "The question file you wanted (" + std::string(questionFile) +
           ") does not exist. You need to change the clps in the command line or in "
           "KEST4ini.txt. Program will terminate.";
}

std::string cannotReadMessage(std::string_view path, std::string_view reason) {
    return "Cannot open file \"" + std::string(path) + "\". " + std::string(reason);
}

std::string tooLargeReason(std::uint64_t limitBytes) {
    return "The file is larger than " + std::to_string(limitBytes >> 30) + " GiB (" +
           std::to_string(limitBytes) + " bytes), the largest question file KEST4 reads.";
}

std::string loadingText(std::string_view fileName) {
    return "Reading the question file " + std::string(fileName) + " \u2026";
}

std::string versionLine() {
    return std::string(kAboutIndent, ' ') + "KEST4 version: " + std::string(kVersionDate) +
           ".      ";
}

} // namespace kest4
