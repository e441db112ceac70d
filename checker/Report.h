#pragma once

// kest4-check's outputs: the report of an inspection, the phrase list
// (--list) and problems formed as the drill forms them (--problems).

#include "Inspection.h"
#include "QuizMode.h"

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

namespace kest4 {

// Exit codes of kest4-check.
enum CheckerExit : int {
    kCheckAccepted = 0,   // the program accepts the file and both modes can be played
    kCheckRefused = 1,    // it would refuse the file, or a mode cannot form problems
    kCheckCannotRead = 2, // missing or unreadable file, not enough memory, or wrong usage
};

// The report on `path`: a summary, the verdict, the two modes, a line for
// each finding and one for each kind of which more were found than listed.
// An inspection that failed says why on `err`. Returns the exit status.
int writeReport(const std::string &path, const Inspection &inspection, std::ostream &out,
                std::ostream &err);

// The phrase list: ID, kind (r, w or -), phrase, explanation, escaped.
int writeList(const std::string &path, std::ostream &out, std::ostream &err);

// `count` problems formed as the drill forms them, from `seed`.
int writeProblems(const std::string &path, std::uint64_t count, std::uint64_t seed,
                  const QuizMode &mode, std::ostream &out, std::ostream &err);

// --list escaping, so that the output is valid UTF-8 and never moves a
// terminal's cursor: backslash as \\, tab as \t, other bytes below 0x20 and
// 0x7F as \xhh; every byte of a Windows-1252 file above 0x7F (and any byte
// that is not part of a UTF-8 character) as \xhh; the C1 controls U+0080 to
// U+009F, U+2028, U+2029, zero-width characters and the controls of text
// direction as \u{XXXX}. Each escape stands for exactly one byte or one
// character, so the text can be recovered.
std::string escapeForList(std::string_view bytes, TextEncoding encoding);

} // namespace kest4
