#pragma once

#include "TextEncoding.h"

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace kest4 {

// Exit codes of kest4-check.
enum CheckerExit : int {
    kCheckAccepted = 0,   // the program accepts the file and both modes can be played
    kCheckRefused = 1,    // it would refuse the file, or a mode cannot form problems
    kCheckCannotRead = 2, // missing or unreadable file, not enough memory, or wrong usage
};

// How the report reads a file: from this size on in parts, two at a time,
// each part from where a line starts and about `partBytes` long (half the
// file when 0); and how many bits of a phrase text's hash its key keeps (33
// at most: the key also holds where the phrase stands). Texts whose keys
// match are compared in full before they are called the same, so the report
// is the same whatever these are; tests choose them (few bits make many
// different texts share keys).
struct CheckerOptions {
    std::uint64_t partsFrom = std::uint64_t{8} << 20;
    std::uint64_t partBytes = 0;
    unsigned keyBits = 33;
};

// The whole command: `arguments` are those after the program's own name.
int runChecker(const std::vector<std::string> &arguments, std::ostream &out, std::ostream &err,
               const CheckerOptions &options = {});

// --list escaping, so that the output is valid UTF-8 and never moves a
// terminal's cursor: backslash as \\, tab as \t, other bytes below 0x20 and
// 0x7F as \xhh; every byte of a Windows-1252 file above 0x7F (and any byte
// that is not part of a UTF-8 character) as \xhh; the C1 controls U+0080 to
// U+009F, U+2028, U+2029, zero-width characters and the controls of text
// direction as \u{XXXX}. Each escape stands for exactly one byte or one
// character, so the text can be recovered.
std::string escapeForList(std::string_view bytes, TextEncoding encoding);

} // namespace kest4
