#pragma once

// The findings of an inspection as they are collected: the first of each
// kind kept, the rest counted, so that a file of millions of faulty lines is
// inspected in little memory; and how each finding is worded.

#include "Inspection.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kest4 {

class FindingList {
public:
    // `text` makes the message; it is called only for a finding that is kept.
    template <typename Text>
    void add(FindingKind kind, std::uint64_t fileLine, std::uint64_t from, std::uint64_t to,
             Text &&text, std::int32_t id = -1) {
        const auto k = static_cast<std::size_t>(kind);
        if (listed_[k].size() < kListedPerKind)
            listed_[k].push_back({kind, fileLine, id, from, to, std::string(text())});
        else if (keepUnlistedLines_)
            unlistedLines_[k].push_back(fileLine);
        ++total_[k];
    }
    // Keeps the line of each finding past those listed (the editor marks
    // every line with a finding); off, they are only counted.
    void keepUnlistedLines(bool keep) { keepUnlistedLines_ = keep; }
    bool keepsUnlistedLines() const { return keepUnlistedLines_; }
    // A finding past those listed, counted by setTotal(): its line alone.
    void addUnlistedLine(FindingKind kind, std::uint64_t fileLine) {
        if (keepUnlistedLines_)
            unlistedLines_[static_cast<std::size_t>(kind)].push_back(fileLine);
    }
    // The lines of the findings not listed, in order, each once.
    std::vector<std::uint64_t> unlistedLines() const;
    // Adds the findings of a later part of the file, whose lines and IDs
    // were counted from its own start.
    void append(const FindingList &later, std::uint64_t lineOffset, std::int32_t idOffset);
    void drop(FindingKind kind);
    void setTotal(FindingKind kind, std::uint64_t total) {
        total_[static_cast<std::size_t>(kind)] = total;
    }
    // Every kept finding, by file line, and on one line by kind.
    std::vector<Finding> listed() const;
    std::uint64_t unlisted(FindingKind kind) const {
        const auto k = static_cast<std::size_t>(kind);
        return total_[k] - listed_[k].size();
    }

private:
    std::array<std::vector<Finding>, kFindingKinds> listed_;
    std::array<std::uint64_t, kFindingKinds> total_{};
    bool keepUnlistedLines_ = false;
    std::array<std::vector<std::uint64_t>, kFindingKinds> unlistedLines_;
};

// The words of each finding.
std::string cutLineMessage(std::uint64_t cutBytes);
// `line` is a line of no kind; `fileStart` whether it is the file's first.
std::string noKindMessage(std::string_view line, bool fileStart);
std::string_view emptyPhraseMessage(bool showsNothing);
std::string sameTextMessage(char kind, std::uint64_t otherLine, std::int32_t otherId);
std::string repeatedMessage(char kind, std::uint64_t firstLine, std::int32_t firstId);
inline constexpr std::string_view kUnexplainedMessage =
    "a wrong phrase without explanation; the learner sees only the default text";
inline constexpr std::string_view kInvisibleMessage =
    "the phrase holds an invisible character (zero-width or a control of text direction), which "
    "can hide a fault or fake one";
inline constexpr std::string_view kDrawnSmallerMessage =
    "the phrase does not fit its slot in the normal type; the window draws it smaller";
inline constexpr std::string_view kDrawnCutMessage =
    "the phrase is too long for its slot even in the smallest type; the window cuts it and shows "
    "the whole phrase only as a tooltip";
inline constexpr std::string_view kTextEndMessage =
    "a NUL byte ends the text here; nothing after it is read";
inline constexpr std::string_view kEncodingMessage =
    "the file is neither valid UTF-8 nor plain ASCII; it is shown as Windows-1252";

// " (ID 12)": a phrase's ID as the report gives it after a finding.
std::string idNote(std::int32_t id);

} // namespace kest4
