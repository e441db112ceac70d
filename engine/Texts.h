#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Every text the program shows in its window and message boxes, written once.
// Captions of the window's controls stand in its layout table; what the
// checker prints is its own.

namespace kest4 {

// --- The version ---------------------------------------------------------------

inline constexpr std::string_view kVersionDate = "4 Sept 09";
inline constexpr std::string_view kApplicationName = "KEST4";
// The window caption: this text followed directly by the version date.
inline constexpr std::string_view kCaptionTitle = "KEST4 - spot the faulty phrase - ";

// --- Quiz modes and the problem ----------------------------------------------

inline constexpr std::string_view kClickRightName = "ClickRight";
inline constexpr std::string_view kClickWrongName = "ClickWrong";
inline constexpr std::string_view kClickRightInstruction = "Click the one that has no fault";
inline constexpr std::string_view kClickWrongInstruction = "Click the one that is wrong";

// What every explanation label holds until a line's own explanation replaces
// it: one default per target letter.
inline constexpr std::string_view kDefaultExplanationRight =
    "<no explanation provided by author of question set>";
inline constexpr std::string_view kDefaultExplanationWrong =
    "<There is nothing wrong in this phrase>";
// The report of a faulty phrase whose author gave no explanation.
inline constexpr std::string_view kUnexplainedFlaw =
    "<The question file author did not explain the flaw in this.>";

// The feedback word.
inline constexpr std::string_view kGreeting = "Hi!";
inline constexpr std::string_view kRightClickWord = "Yes!";
inline constexpr std::string_view kWrongClickWord = "No!";
// An ID label or percentage with nothing to show yet.
inline constexpr std::string_view kNothingYet = "- - -";

struct QuizMode;
// Why a mode cannot be played on a list: what it lacks, for the learner.
// `loaded` is false before any question file was read.
std::string cannotPlayMessage(const QuizMode &mode, std::int32_t targetLines,
                              std::int32_t otherLines, bool loaded);

// --- Round start -------------------------------------------------------------

inline constexpr std::string_view kCancelledMessage =
    "You have to select a file of phrases. You appear to have cancelled the selection process. "
    "Click Start Round.";
// Shown when a question file fails validation; the checker reports it too.
inline constexpr std::string_view kBadDataMessage =
    "The data in your phrases file is VERY bad... You should have many lines beginning 'r' "
    "and many beginning 'w', but you seem to be lacking even one of one, the other, or both. "
    "(One of each must appear before the 26th line of the file.)";
inline constexpr std::string_view kNotFoundMessage =
    "The data file with the phrases to be presented to the user could not be found.";
inline constexpr std::string_view kSeeHelpMessage =
    "See help file for details of creating one. One is supplied with the shareware version.";

// The one message for a question file named on the command line that does not exist.
std::string directFileMissingMessage(std::string_view questionFile);

// A question file that exists but cannot be read, naming the file and why.
std::string cannotReadMessage(std::string_view path, std::string_view reason);
std::string tooLargeReason(std::uint64_t limitBytes);
inline constexpr std::string_view kNotEnoughMemoryReason = "There is not enough memory to read it.";

// The progress dialog of a long read.
std::string loadingText(std::string_view fileName);
inline constexpr std::string_view kCancelWord = "Cancel";

inline constexpr std::string_view kDialogTitle = "Select a question set";
inline constexpr std::string_view kSetsFilter = "KEST4*.T* files (KEST4*.T*)";
inline constexpr std::string_view kAnyFileFilter = "Any file (*.*) (*)";

// --- Command-line parameters -----------------------------------------------

// The "\n" breaks the line in the message box.
inline constexpr std::string_view kTooManyClpsMessage =
    "There seem to be too many clps. Some \nwill be ignored. Contact author if you think so "
    "\nmany are needed.";
inline constexpr std::string_view kUnrecognisedClpMessage =
    "There is an unrecognised clp, either on the command line or in KEST4ini.txt on a clp: line";

// --- Window commands -----------------------------------------------------------

inline constexpr std::string_view kDebugNotice =
    "When you turn on the Debug option the program begins displaying the ID number of each "
    "phrase. Report the phrase, it's ID number, and what you think it ought to be (right or "
    "wrong) if you feel the program is marking you unfairly.";

// The About text. Lines beside the OK button begin with 23 blanks so that
// their text starts clear of it; the version line is inserted as the third.
inline constexpr std::size_t kAboutIndent = 23;
inline constexpr std::string_view kAboutLines[] = {
    "                       KEST4: spot the faulty phrase",
    "                       A drill for learners of written English",
    "",
    "How to play. Four phrases stand in the slots A to D. In ClickRight mode (the default) "
    "click the one phrase that has no fault among three faulty ones; in ClickWrong mode click "
    "the one faulty phrase among three right ones. Click its letter button or the phrase itself.",
    "",
    "A right click shows \"Yes!\" and the next problem. A wrong click shows \"No!\" and, under "
    "the phrase you clicked, what the author of the question set says about it.",
    "",
    "The score panel counts the problems you have done and the clicks you have used; from the "
    "fourth problem on it shows the percentage of your clicks that were right.",
    "",
    "Start round asks for a question file and starts the count again. Options switches between "
    "ClickRight and ClickWrong; Debug shows the ID number of each phrase, so that you can report "
    "one that seems wrongly marked. Help explains how to write question files of your own.",
    "",
    "Click OK to go back to the problem.",
};
inline constexpr std::size_t kVersionLineIndex = 2;
// "KEST4 version: 4 Sept 09." between 23 blanks and 6.
std::string versionLine();

} // namespace kest4
