#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace kest4 {

// Command-line parameters ("clps") and the three settings they change.

inline constexpr std::size_t kMaxClps = 7;
inline constexpr std::size_t kMaxClpChars = 35;
inline constexpr const char *kNoClpSentinel = "RoGuE for no clps found";

struct QuestionSettings {
    std::string QuestionPath; // ends in the path separator, or empty: the current folder
    std::string QuestionFileName;
    bool DirectFile = false;
};

// The parameters after the program's own name, as the bytes argv holds.
std::vector<std::string> commandLineParameters(int argc, const char *const *argv);

// "data" and the separator, "Kest4Q1d.TXT", not direct.
QuestionSettings defaultQuestionSettings(char separator);

struct ClpOutcome {
    QuestionSettings settings;
    // The messages to show, in order, at the toolkit's default position.
    std::vector<std::string> messages;
};

// Takes the parameters after the program's own name (UTF-8 text) and applies
// them to the defaults: at most seven are taken, each cut to its first 35
// characters; a first parameter equal to the sentinel means none at all.
ClpOutcome takeClps(const std::vector<std::string> &parameters, char separator);

// The clp cut to its first 35 characters (code points of valid UTF-8; any
// other byte counts as one character).
std::string cutClp(const std::string &parameter);

// Whether the clp is one of QF:, QP:, QFD, SIC (first three characters, any case).
bool CheckClp(const std::string &clp);

// Applies the clps in order; returns the messages for unrecognised ones.
std::vector<std::string> ApplyClps(const std::vector<std::string> &clps, QuestionSettings &settings,
                                   char separator);

} // namespace kest4
