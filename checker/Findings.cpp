// Findings kept and counted, and the words of each.

#include "Findings.h"

#include "PhraseList.h"

#include <algorithm>
#include <cstdio>

namespace kest4 {

namespace {

std::string byteName(unsigned char c) {
    if (c >= 0x20 && c < 0x7F)
        return std::string("'") + static_cast<char>(c) + "'";
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%02X", c);
    return buf;
}

} // namespace

void FindingList::append(const FindingList &later, std::uint64_t lineOffset,
                         std::int32_t idOffset) {
    for (std::size_t k = 0; k < kFindingKinds; ++k) {
        for (const Finding &f : later.listed_[k]) {
            if (listed_[k].size() >= kListedPerKind) {
                if (keepUnlistedLines_)
                    unlistedLines_[k].push_back(f.fileLine + lineOffset);
                continue;
            }
            Finding moved = f;
            moved.fileLine += lineOffset;
            if (moved.id >= 0)
                moved.id += idOffset;
            listed_[k].push_back(std::move(moved));
        }
        if (keepUnlistedLines_)
            for (const std::uint64_t line : later.unlistedLines_[k])
                unlistedLines_[k].push_back(line + lineOffset);
        total_[k] += later.total_[k];
    }
}

void FindingList::drop(FindingKind kind) {
    listed_[static_cast<std::size_t>(kind)].clear();
    unlistedLines_[static_cast<std::size_t>(kind)].clear();
    total_[static_cast<std::size_t>(kind)] = 0;
}

std::vector<std::uint64_t> FindingList::unlistedLines() const {
    std::vector<std::uint64_t> all;
    for (const auto &kind : unlistedLines_)
        all.insert(all.end(), kind.begin(), kind.end());
    std::sort(all.begin(), all.end());
    all.erase(std::unique(all.begin(), all.end()), all.end());
    return all;
}

std::vector<Finding> FindingList::listed() const {
    std::vector<Finding> all;
    for (const auto &kind : listed_)
        all.insert(all.end(), kind.begin(), kind.end());
    std::stable_sort(all.begin(), all.end(),
                     [](const Finding &a, const Finding &b) { return a.fileLine < b.fileLine; });
    return all;
}

std::string cutLineMessage(std::uint64_t cutBytes) {
    return "the line is longer than " + std::to_string(kMaxLineBytes) + " bytes; only its first " +
           std::to_string(kMaxLineBytes) + " are read (" + std::to_string(cutBytes) +
           (cutBytes == 1 ? " byte ignored)" : " bytes ignored)");
}

std::string noKindMessage(std::string_view line, bool fileStart) {
    const auto first = static_cast<unsigned char>(line.front());
    std::string reason;
    if (fileStart && line.substr(0, 3) == "\xEF\xBB\xBF")
        reason = "the file begins with a byte-order mark, which is read as text; save the file "
                 "without it";
    else if (first == 'R' || first == 'W')
        reason = std::string("it begins with a capital '") + static_cast<char>(first) +
                 "'; kind letters are lower-case 'r' and 'w'";
    else if (first == ' ')
        reason = "a blank stands before the kind letter";
    else if (first == '\t')
        reason = "a tab stands before the kind letter";
    else if (first < ' ')
        reason = "a control character (" + byteName(first) + ") stands before the kind letter";
    else
        reason = "it begins with " + byteName(first) + ", which is neither 'r' nor 'w'";
    return "line of no kind: " + reason + "; it is never shown";
}

std::string_view emptyPhraseMessage(bool showsNothing) {
    return showsNothing ? "the phrase text shows nothing: it holds only white space or invisible "
                          "characters"
                        : "the phrase text is empty";
}

std::string sameTextMessage(char kind, std::uint64_t otherLine, std::int32_t otherId) {
    const char theirs = kind == 'r' ? 'w' : 'r';
    return std::string("the same phrase text is marked '") + kind + "' here and '" + theirs +
           "' on line " + std::to_string(otherLine) + idNote(otherId);
}

std::string repeatedMessage(char kind, std::uint64_t firstLine, std::int32_t firstId) {
    return std::string("the same ") + (kind == 'w' ? "wrong" : "right") + " phrase as line " +
           std::to_string(firstLine) + idNote(firstId) +
           "; the learner sees it more often, and can see both in one problem";
}

std::string idNote(std::int32_t id) {
    return " (ID " + std::to_string(id) + ")";
}

std::string_view encodingName(TextEncoding encoding) {
    switch (encoding) {
    case TextEncoding::Ascii:
        return "ASCII";
    case TextEncoding::Utf8:
        return "UTF-8";
    case TextEncoding::Windows1252:
        return "Windows-1252";
    }
    return "";
}

std::string_view findingKindName(FindingKind kind) {
    static constexpr std::string_view kNames[kFindingKinds] = {
        "lines longer than 4096 bytes",
        "lines of no kind",
        "empty phrase texts",
        "wrong phrases without explanation",
        "phrase texts marked both 'r' and 'w'",
        "phrase texts repeated with the same kind",
        "phrases with invisible characters",
        "phrases drawn in smaller type",
        "phrases too long to be shown whole",
        "NUL bytes",
        "encoding findings",
    };
    return kNames[static_cast<std::size_t>(kind)];
}

std::string_view findingKindName(FindingKind kind, std::uint64_t count) {
    if (count != 1)
        return findingKindName(kind);
    static constexpr std::string_view kOne[kFindingKinds] = {
        "line longer than 4096 bytes",
        "line of no kind",
        "empty phrase text",
        "wrong phrase without explanation",
        "phrase text marked both 'r' and 'w'",
        "phrase text repeated with the same kind",
        "phrase with invisible characters",
        "phrase drawn in smaller type",
        "phrase too long to be shown whole",
        "NUL byte",
        "encoding finding",
    };
    return kOne[static_cast<std::size_t>(kind)];
}

} // namespace kest4
