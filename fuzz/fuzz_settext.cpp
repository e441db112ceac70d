// Question file bytes -> the set editor's text -> an edit -> the bytes it
// saves, with what must hold at every step: an unedited file saves as it
// came, and whatever is saved reads back as the text the editor showed.
#include "FuzzCheck.h"
#include "SetText.h"

#include <string>
#include <string_view>

using namespace kest4;

namespace {

// Whether bytes saved from `text` show its text once opened again. A file
// that ends with a line end shows no empty line after it, so a text ending
// with an empty line it had no line end for shows one line less.
bool readsBack(const std::string &bytes, const SetText &text) {
    const std::string shown = text.shownText();
    const std::string again = SetText::fromBytes(bytes).shownText();
    return again == shown ||
           (again + "\n" == shown && text.lineEnd(text.lineCount() - 1) == LineEnd::None);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char *>(data), size);
    // The file, then after a record separator (0x1E) the editor's text.
    const std::size_t cut = input.find('\x1E');
    const std::string file(input.substr(0, cut));

    SetText text = SetText::fromBytes(file);
    FUZZ_CHECK(text.bytes() == file);
    FUZZ_CHECK(text.lineCount() >= 1);
    text.setShownText(text.shownText());
    FUZZ_CHECK(text.bytes() == file);
    if (!text.readOnlyReason().empty() || cut == std::string_view::npos)
        return 0;

    text.setShownText(input.substr(cut + 1));
    const std::string shown = text.shownText();
    FUZZ_CHECK(detectEncoding(shown) != TextEncoding::Windows1252);
    // A NUL cannot be saved; a leading U+FEFF reads back as a byte-order mark.
    if (shown.find('\0') != std::string::npos) {
        FUZZ_CHECK(!text.unencodable().empty() && text.bytes().empty());
        return 0;
    }
    if (!text.byteOrderMark() && shown.starts_with("\xEF\xBB\xBF"))
        return 0;
    FUZZ_CHECK(readsBack(text.bytesAsUtf8(), text));
    if (text.unencodable().empty()) {
        if (!text.readBackDiffers())
            FUZZ_CHECK(readsBack(text.bytes(), text));
    } else {
        FUZZ_CHECK(text.encoding() == TextEncoding::Windows1252 && text.bytes().empty());
    }
    return 0;
}
