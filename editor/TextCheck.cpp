// One check of the text being edited.

#include "TextCheck.h"

#include <chrono>

namespace kest4 {

namespace {

// Which phrase ID each file line holds, as the drill numbers them.
class LineIds : public LineObserver {
public:
    void line(const FileLineEvent &e) override {
        if (ids.size() < e.fileLine)
            ids.resize(static_cast<std::size_t>(e.fileLine), -1);
        ids[static_cast<std::size_t>(e.fileLine - 1)] = e.id;
    }
    std::vector<std::int32_t> ids;
};

} // namespace

std::shared_ptr<const SetCheckResult> checkText(const SetText &opened, const std::string &shown,
                                                std::uint64_t generation) {
    const auto begin = std::chrono::steady_clock::now();
    auto result = std::make_shared<SetCheckResult>();
    result->generation = generation;
    std::string bytes;
    if (!opened.readOnlyReason().empty()) {
        // Nothing can be edited: the file as it is.
        bytes = opened.bytes();
    } else {
        SetText text = opened;
        text.setShownText(shown);
        // A NUL is refused by any save, whatever the encoding; only the
        // other characters make a Windows-1252 file be saved as UTF-8.
        bool beyondEncoding = false;
        for (const SetText::Unencodable &u : text.unencodable())
            (u.character == 0 ? result->holdsNul : beyondEncoding) = true;
        result->savedAsUtf8 = beyondEncoding || text.readBackDiffers();
        bytes = result->savedAsUtf8 ? text.bytesAsUtf8() : text.bytes();
    }
    // Every line with a finding is marked, not only the lines listed.
    InspectOptions options;
    options.unlistedLines = true;
    result->inspection = inspectText(bytes, options);
    LineIds ids;
    result->list = cleanPhraseText(bytes, &ids);
    result->idOfLine = std::move(ids.ids);
    result->milliseconds =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
    return result;
}

} // namespace kest4
