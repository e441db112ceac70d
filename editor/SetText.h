#pragma once

// The set editor's text: a question file as lines the editor shows, each
// remembering the bytes and line end it had in the file, so that saving
// changes no byte the teacher did not edit. Standard C++ only.

#include "PhraseFile.h"
#include "TextEncoding.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kest4 {

// How a line of the file ends. Only the file's last line can have none.
enum class LineEnd : unsigned char { None, Lf, CrLf, Cr };

class SetText {
public:
    // The file's bytes as read. Decided as the drill decides: its text (the
    // bytes before any NUL) is UTF-8 or ASCII when valid UTF-8, else
    // Windows-1252. A UTF-8 byte-order mark at the start is kept aside, not
    // shown, and written back. Lines end at LF, CR LF or a lone CR, as the
    // drill reads them. A file of more than `sizeLimit` bytes (the drill's
    // own limit unless a test says otherwise) is read-only.
    static SetText fromBytes(std::string bytes, std::uint64_t sizeLimit = kMaxPhraseFileBytes);
    // A new set: a short header comment and two example lines, LF line ends,
    // written as UTF-8.
    static SetText newSet();

    // The file's encoding as opened (UTF-8 for a new set). An ASCII file
    // takes any character: it is written as UTF-8, which the drill reads
    // back as written.
    TextEncoding encoding() const { return encoding_; }
    bool byteOrderMark() const { return byteOrderMark_; }
    // Leaves the byte-order mark out of the bytes from now on. The drill
    // reads it as text: while it is there the first line has no kind and is
    // never shown, and the editor, which does not show it, offers this.
    void dropByteOrderMark() {
        if (readOnlyReason_.empty())
            byteOrderMark_ = false;
    }

    // Why this file cannot be kept whole through an edit (a NUL byte, over
    // the size limit), in words; empty when it is editable. A read-only text
    // ignores setShownText() and its bytes are the file's bytes as read.
    const std::string &readOnlyReason() const { return readOnlyReason_; }

    // The text as the editor shows it: UTF-8, lines joined by '\n'. Every
    // file line is one editor line, so line numbers are file line numbers;
    // the line end of the last line is not shown, so a file "a\nb\n" shows
    // as "a\nb" and has two lines. A read-only file shows a NUL as U+2400.
    std::string shownText() const;
    // Lines of the shown text: at least one, also for an empty file.
    std::size_t lineCount() const { return ends_.size(); }
    // The line end most lines of the file as opened have (the first seen of
    // those tied); LF for a file with none. New lines get it.
    LineEnd mostCommonLineEnd() const { return mostCommon_; }
    // The line end of a shown line now (0-based); None only for the last
    // line of a file that does not end with one.
    LineEnd lineEnd(std::size_t line) const { return ends_.at(line); }

    // The editor's text now (UTF-8, lines split at '\n', "\r\n" or '\r').
    // Lines matched by a line diff to a line of the file as opened, with the
    // same text, keep that line's bytes and line end; changed lines are
    // encoded in the file's encoding and keep the line end of the line they
    // stand for (the lines that went and came between two kept lines pair
    // off in order); new lines get the most common line end;
    // the last line keeps whether the file's last line had a line end; an
    // empty line after a lone CR ends in a CR too, so that the two never
    // read back as one CR LF. Bytes that are not UTF-8 are taken as U+FFFD.
    void setShownText(std::string_view utf8);

    // Characters of the shown text that cannot be written in the file's
    // encoding: in Windows-1252 those beyond its 256; in any encoding U+0000,
    // at which the drill stops reading the file. Line and column are 1-based,
    // the column counted in characters (code points).
    struct Unencodable {
        std::size_t line;
        std::size_t column;
        char32_t character;
    };
    std::vector<Unencodable> unencodable() const;

    // The bytes to write, in the file's encoding; empty when unencodable()
    // lists anything (the caller asks it first).
    std::string bytes() const;
    // The bytes as UTF-8, every character kept, line ends and byte-order mark
    // kept: what "save as UTF-8" writes. After saving them the caller goes
    // on with fromBytes() of what it wrote.
    std::string bytesAsUtf8() const;
    // Whether the drill would read bytes() back in another encoding and so
    // show other characters: a Windows-1252 text whose bytes beyond ASCII
    // happen to form UTF-8 once the others are gone ("Ã©" is read as "é").
    // bytesAsUtf8() is always read back as written.
    bool readBackDiffers() const;

private:
    // Lines as shown: one UTF-8 buffer, lines joined by '\n'; each line's
    // end separately.
    struct Lines {
        std::string text;
        std::vector<std::size_t> starts;
        std::string_view line(std::size_t i) const;
    };
    std::string encodeLines(bool asUtf8) const;

    TextEncoding encoding_ = TextEncoding::Utf8;
    bool byteOrderMark_ = false;
    std::string readOnlyReason_;
    std::string readOnlyBytes_;

    // Shared, never changed: a copy of the text costs nothing.
    std::shared_ptr<const Lines> opened_;
    std::vector<LineEnd> openedEnds_;
    bool lastLineEnded_ = false;
    bool mixedLineEnds_ = false;
    LineEnd mostCommon_ = LineEnd::Lf;

    std::shared_ptr<const Lines> now_;
    std::vector<LineEnd> ends_;
};

} // namespace kest4
