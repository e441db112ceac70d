#pragma once

// The inspection of a KEST4 question set: what the drill makes of a set's
// bytes, and what a teacher should know about them, as data. A program that
// checks a set (kest4-check, the set editor) calls inspectText() on the bytes
// it holds or inspectFile() on a file, and shows the result its own way.
// Standard C++ only, like the engine.

#include "TextEncoding.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kest4 {

// What a finding is about. `from`/`to` below say where in its line it applies.
enum class FindingKind : unsigned char {
    CutLine,      // a line longer than 4,096 bytes: the bytes cut off
    NoKind,       // a line that begins with neither 'r' nor 'w': its first byte
    EmptyPhrase,  // a phrase text that is empty or shows nothing: the phrase text
    Unexplained,  // a wrong phrase without explanation: the whole line
    SameText,     // a phrase text also given with the other kind: the phrase text
    Repeated,     // a phrase text given again with the same kind: the phrase text
    Invisible,    // a zero-width character or a control of direction: the first one
    DrawnSmaller, // the slot draws the phrase in smaller type: the phrase text
    DrawnCut,     // the slot cuts the phrase: the phrase text
    TextEnd,      // a NUL byte ends the text: the NUL byte
    Encoding,     // the text is not UTF-8 and is read as Windows-1252: the first such byte
};
inline constexpr std::size_t kFindingKinds = 11;

// Past this many findings of one kind only their number is given.
inline constexpr std::size_t kListedPerKind = 100;

struct Finding {
    FindingKind kind = FindingKind::CutLine;
    std::uint64_t fileLine = 0; // one-based, counting every line of the file
    std::int32_t id = -1;       // the phrase's ID (its place in the phrase list); -1 for none
    // Where in the line it applies, in bytes from the line's first byte;
    // `to` may reach past the 4,096 bytes of a line that are read.
    std::uint64_t from = 0;
    std::uint64_t to = 0;
    std::string message; // as kest4-check words it (without the line's own ID)
};

// Whether one of the two modes can form a problem, and if not, why.
struct ModeCheck {
    bool canFormProblems = false;
    std::string whyNot; // the drill's own message; empty when problems can be formed
};

struct Inspection {
    // Inspected, or why not: a file missing, not a regular file, or not
    // readable (also: too large, or not enough memory). `error` then says so,
    // naming the file.
    enum class Status { Inspected, NoSuchFile, NotRegularFile, CannotRead };
    Status status = Status::Inspected;
    std::string error;

    std::int32_t phraseLines = 0; // lines the drill keeps
    std::int32_t rightLines = 0;
    std::int32_t wrongLines = 0;
    std::int32_t noKindLines = 0;
    std::uint64_t droppedLines = 0; // blank and comment lines
    TextEncoding encoding = TextEncoding::Ascii;
    // Whether the drill accepts the set: its first lines hold both kinds.
    bool accepted = false;
    ModeCheck clickRight;
    ModeCheck clickWrong;

    // The first kListedPerKind findings of each kind, in file order (by
    // line; on one line by kind), and how many more of each kind there are.
    std::vector<Finding> findings;
    std::array<std::uint64_t, kFindingKinds> unlisted{};
    // With InspectOptions::unlistedLines: the lines of the findings not
    // listed, in order, each once.
    std::vector<std::uint64_t> unlistedLines;

    // Accepted, and both modes can form problems: kest4-check's exit status 0.
    bool playable() const {
        return accepted && clickRight.canFormProblems && clickWrong.canFormProblems;
    }
};

// How the inspection goes about it; the result is the same whatever these
// are (tests choose them). From `partsFrom` bytes on the text is read in
// parts, two at a time, each from where a line starts and about `partBytes`
// long (half the text when 0). A phrase text's hash keeps `keyBits` bits (33
// at most) in the keys that find texts given twice; texts whose keys match
// are compared in full.
struct InspectOptions {
    std::uint64_t partsFrom = std::uint64_t{8} << 20;
    std::uint64_t partBytes = 0;
    unsigned keyBits = 33;
    // Keep the line of every finding past those listed (the editor's margin
    // marks them all).
    bool unlistedLines = false;
};

// Inspects a set's bytes as the drill would read them from a file. Uses up
// to two threads; never throws for lack of memory (the status says so).
Inspection inspectText(std::string_view bytes, const InspectOptions &options = {});

// Inspects a file, reading it without holding it whole (a large one in two
// parts at once, and only the lines that need a second look again).
Inspection inspectFile(const std::string &path, const InspectOptions &options = {});

// An encoding's name as the report gives it: "ASCII", "UTF-8", "Windows-1252".
std::string_view encodingName(TextEncoding encoding);

// What the findings of a kind are called when only their number is given,
// e.g. "lines longer than 4096 bytes".
std::string_view findingKindName(FindingKind kind);
// The name for `count` of them: one, or more.
std::string_view findingKindName(FindingKind kind, std::uint64_t count);

} // namespace kest4
