// Measures the window's phrase slot and writes what kest4-check needs to
// tell, without drawing, how the slot shows a phrase: the slot's width, how
// many lines fit it at each type size, and the advance of each character at
// each size, as Qt lays them out on this machine with the fonts KEST4's
// packages bring.
//
//   kest4-phrasewidths OUTPUT.h            write the header
//   kest4-phrasewidths --check OUTPUT.h    exit 1 when the header differs
//
// Run offscreen (QT_QPA_PLATFORM=offscreen); the build's target
// phrase-widths regenerates checker/PhraseWidthData.h.
#include "Faces.h"
#include "Layout.h"
#include "PhraseLabel.h"

#include <QApplication>
#include <QFile>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>
#include <QWidget>

#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace kest4;

// The blocks with a width for each character: the Latin blocks, Greek,
// Cyrillic, Armenian, Hebrew, Arabic, the Latin additions of Vietnamese, and
// general punctuation through the currency and letter-like symbols (which
// hold the characters of Windows-1252 beyond Latin-1).
struct Block {
    char32_t first;
    char32_t last;
};
constexpr Block kBlocks[] = {{0x0000, 0x06FF}, {0x1E00, 0x1EFF}, {0x2000, 0x214F}};

// Blocks of scripts whose characters have no width of their own here: each
// takes the mean advance of its letters. Any other character takes the
// largest of these means.
constexpr Block kOtherBlocks[] = {
    {0x0700, 0x074F}, // Syriac
    {0x0780, 0x07BF}, // Thaana
    {0x0900, 0x097F}, // Devanagari
    {0x0980, 0x09FF}, // Bengali
    {0x0A00, 0x0A7F}, // Gurmukhi
    {0x0A80, 0x0AFF}, // Gujarati
    {0x0B00, 0x0B7F}, // Oriya
    {0x0B80, 0x0BFF}, // Tamil
    {0x0C00, 0x0C7F}, // Telugu
    {0x0C80, 0x0CFF}, // Kannada
    {0x0D00, 0x0D7F}, // Malayalam
    {0x0D80, 0x0DFF}, // Sinhala
    {0x0E00, 0x0E7F}, // Thai
    {0x0E80, 0x0EFF}, // Lao
    {0x0F00, 0x0FFF}, // Tibetan
    {0x1000, 0x109F}, // Myanmar
    {0x10A0, 0x10FF}, // Georgian
    {0x1200, 0x137F}, // Ethiopic
    {0x13A0, 0x13FF}, // Cherokee
    {0x1780, 0x17FF}, // Khmer
    {0x1800, 0x18AF}, // Mongolian
    {0x1F00, 0x1FFF}, // Greek Extended
    {0x2190, 0x21FF}, // Arrows
    {0x2200, 0x22FF}, // Mathematical Operators
    {0x2500, 0x25FF}, // Box Drawing, Block Elements, Geometric Shapes
    {0x2600, 0x26FF}, // Miscellaneous Symbols
};

// East Asian wide characters: ideographs, kana, Hangul, full-width forms.
constexpr char32_t kWideSamples[] = {0x4E00, 0x6587, 0x5B57, 0x3042,
                                     0x30A2, 0xAC00, 0xFF21, 0x3001};

// The characters whose pairs are kerned: ASCII, Latin-1, and the letters of
// modern Greek and Russian.
const std::vector<char32_t> &kernedChars() {
    static const std::vector<char32_t> chars = [] {
        std::vector<char32_t> all;
        for (const Block &b :
             {Block{0x20, 0x7E}, Block{0xA0, 0xFF}, Block{0x0386, 0x03CE}, Block{0x0400, 0x045F}})
            for (char32_t c = b.first; c <= b.last; ++c)
                all.push_back(c);
        return all;
    }();
    return chars;
}

constexpr char32_t kTatweel = 0x0640;
constexpr char32_t kLam = 0x0644;
constexpr char32_t kAlefs[] = {0x0622, 0x0623, 0x0625, 0x0627};

int fixed(qreal pixels) {
    return static_cast<int>(std::lround(pixels * 64));
}

QString text(std::initializer_list<char32_t> chars) {
    QString s;
    for (char32_t c : chars)
        s += QString::fromUcs4(&c, 1);
    return s;
}

class Measure {
public:
    explicit Measure(const QFont &font)
        : font_(font), metrics_(font), base_(QFontInfo(font).family()) {}

    qreal advance(const QString &s) const { return metrics_.horizontalAdvance(s); }

    struct Run {
        QString face;
        int ascent; // 1/64 pixel
        int descent;
    };
    // The faces Qt draws `s` in, with their heights.
    std::vector<Run> runs(const QString &s) const {
        QTextLayout layout(s, font_);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        std::vector<Run> found;
        for (const QGlyphRun &run : layout.glyphRuns()) {
            const QRawFont raw = run.rawFont();
            if (run.glyphIndexes().isEmpty() || !raw.isValid())
                continue;
            // With no font for a script Qt draws boxes, from an engine that
            // claims every character and has no family name.
            const bool boxes = raw.supportsCharacter(static_cast<uint>(0x10FFFD));
            found.push_back({boxes ? QStringLiteral("(no font: boxes)") : raw.familyName(),
                             fixed(raw.ascent()), fixed(raw.descent())});
        }
        return found;
    }

    // The face Qt draws a character in: `s` is the character, or a mark on a
    // letter of the phrase font, whose face is then the mark's. "" for none.
    QString faceOf(const QString &s) const {
        QString face;
        for (const Run &run : runs(s))
            if (face.isEmpty() || run.face != base_)
                face = run.face;
        return face;
    }

private:
    QFont font_;
    QFontMetricsF metrics_;
    QString base_;
};

bool isMark(char32_t c) {
    const auto cat = QChar::category(c);
    return cat == QChar::Mark_NonSpacing || cat == QChar::Mark_Enclosing;
}

struct Output {
    std::string text;
    void line(const std::string &s) { text += s + "\n"; }
};

std::string numbers(const std::vector<int> &values, int perLine, const char *indent) {
    std::string out;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i % static_cast<std::size_t>(perLine) == 0)
            out += indent;
        out += std::to_string(values[i]);
        out += ',';
        out +=
            (i + 1) % static_cast<std::size_t>(perLine) == 0 || i + 1 == values.size() ? "\n" : " ";
    }
    return out;
}

std::string braced(const std::vector<int> &values) {
    std::string out = "{";
    for (std::size_t i = 0; i < values.size(); ++i)
        out += (i ? ", " : "") + std::to_string(values[i]);
    return out + "}";
}

std::string hex(char32_t c) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%04X", static_cast<unsigned>(c));
    return buf;
}

// Qt warns of every font without OpenType tables that it tries for a script
// it cannot shape; that is no news here.
void quietMessages(QtMsgType type, const QMessageLogContext &, const QString &message) {
    if (!message.contains(QLatin1String("OpenType support missing")))
        std::fprintf(stderr, "%s%s\n",
                     type == QtDebugMsg ? "" : "kest4-phrasewidths: Qt: ", qPrintable(message));
}

// What --check returns when the header cannot be checked on this machine.
constexpr int kSkipped = 77;

// The lines of a header that name the faces a phrase is drawn in.
QByteArrayList faceLines(const QByteArray &header) {
    QByteArrayList faces;
    bool inFaces = false;
    for (const QByteArray &line : header.split('\n')) {
        if (line.startsWith("inline constexpr int kFaces"))
            inFaces = true;
        else if (inFaces && line.startsWith("//   "))
            faces << line;
        else if (inFaces)
            break;
    }
    return faces;
}

} // namespace

int main(int argc, char **argv) {
    qInstallMessageHandler(quietMessages);
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments().mid(1);
    const bool check = !args.isEmpty() && args.front() == QStringLiteral("--check");
    if (args.size() != (check ? 2 : 1)) {
        std::fprintf(stderr, "usage: kest4-phrasewidths [--check] OUTPUT.h\n");
        return 2;
    }
    const QString outputPath = args.back();

    // The slot as the window builds it.
    prepareFonts();
    QWidget canvas;
    const auto controls = buildControls(&canvas);
    auto *slot = qobject_cast<PhraseLabel *>(controls.value(QStringLiteral("lQ1")));
    if (!slot) {
        std::fprintf(stderr, "kest4-phrasewidths: the layout has no phrase slot lQ1\n");
        return 1;
    }
    const QFont layoutFont = slot->font();
    const int layoutPixels = layoutFont.pixelSize();
    const QRect area = slot->contentsRect();
    std::vector<int> sizes;
    for (int px = layoutPixels; px >= kPhraseFloorPixels; --px)
        sizes.push_back(px);
    const auto fontAt = [&](int px) {
        QFont f = layoutFont;
        f.setPixelSize(px);
        return f;
    };

    // Faces: the phrase font first, then the fonts Qt falls back to, in the
    // order they are met.
    const Measure layoutMeasure(layoutFont);
    // Each face keeps the first text met that is drawn in it, to measure its lines.
    std::vector<QString> faces{QFontInfo(layoutFont).family()};
    std::vector<QString> faceSamples{QStringLiteral("x")};
    std::vector<unsigned> faceSampleMasks{1u}; // the faces of a line of the sample
    const auto faceIndex = [&](const QString &family, const QString &sample) {
        if (family.isEmpty())
            return 0;
        for (std::size_t i = 0; i < faces.size(); ++i)
            if (faces[i] == family)
                return static_cast<int>(i);
        faces.push_back(family);
        faceSamples.push_back(sample);
        // A mark is measured on a letter of the phrase font.
        faceSampleMasks.push_back((1u << (faces.size() - 1)) | (sample.size() > 1 ? 1u : 0u));
        return static_cast<int>(faces.size() - 1);
    };
    const auto faceOf = [&](const QString &sample) {
        return faceIndex(layoutMeasure.faceOf(sample), sample);
    };

    std::vector<char32_t> rows;
    for (const Block &b : kBlocks)
        for (char32_t c = b.first; c <= b.last; ++c)
            rows.push_back(c);

    std::vector<int> faceOfRow(rows.size());
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const char32_t c = rows[r];
        const QString s = isMark(c) ? text({U'o', c}) : text({c});
        faceOfRow[r] = faceOf(s);
    }
    // The characters of each other block that draw something of their own.
    const auto drawn = [](char32_t c) {
        const auto cat = QChar::category(c);
        return cat != QChar::Other_NotAssigned && cat != QChar::Mark_NonSpacing &&
               cat != QChar::Mark_Enclosing && cat != QChar::Other_Format &&
               cat != QChar::Other_Control;
    };
    std::vector<int> otherFaces;
    for (const Block &b : kOtherBlocks) {
        std::map<int, int> votes;
        for (char32_t c = b.first; c <= b.last; ++c)
            if (drawn(c))
                ++votes[faceOf(text({c}))];
        otherFaces.push_back(std::max_element(votes.begin(), votes.end(), [](auto x, auto y) {
                                 return x.second < y.second;
                             })->first);
    }
    int wideFace = 0;
    for (char32_t c : kWideSamples)
        wideFace = std::max(wideFace, faceOf(text({c})));

    std::vector<std::vector<int>> advances, arabicForms, lamAlef, ascent, descent;
    std::vector<int> leadings;
    std::vector<int> wideAdvance;
    std::vector<std::vector<int>> otherAdvance; // by block, then size
    std::map<char32_t, std::vector<int>> overhangs;
    std::map<std::pair<int, int>, std::vector<int>> kerns;
    for (std::size_t k = 0; k < sizes.size(); ++k) {
        const QFont font = fontAt(sizes[k]);
        const Measure m(font);
        const QFontMetricsF fm(font);
        std::vector<int> row(rows.size());
        for (std::size_t r = 0; r < rows.size(); ++r) {
            const char32_t c = rows[r];
            row[r] = isMark(c) ? fixed(m.advance(text({U'o', c})) - m.advance(text({U'o'})))
                               : fixed(m.advance(text({c})));
            // A letter whose ink reaches past its advance at the end of a line
            // takes that much more room there.
            if (faceOfRow[r] == 0 && !isMark(c) && QChar::isPrint(c) && c <= 0xFFFF) {
                const int over = fixed(-fm.rightBearing(QChar(static_cast<char16_t>(c))));
                if (over > 0) {
                    auto &v = overhangs[c];
                    v.resize(sizes.size(), 0);
                    v[k] = over;
                }
            }
        }
        advances.push_back(row);

        // Arabic letters by their joined forms: final, initial, medial, each
        // measured between kashidas, which join on both sides.
        std::vector<int> forms(3 * 256);
        const qreal kashida = m.advance(text({kTatweel}));
        for (char32_t c = 0x0600; c <= 0x06FF; ++c) {
            const int i = static_cast<int>(c - 0x0600);
            forms[static_cast<std::size_t>(i)] = fixed(m.advance(text({kTatweel, c})) - kashida);
            forms[static_cast<std::size_t>(256 + i)] =
                fixed(m.advance(text({c, kTatweel})) - kashida);
            forms[static_cast<std::size_t>(512 + i)] =
                fixed(m.advance(text({kTatweel, c, kTatweel})) - 2 * kashida);
        }
        arabicForms.push_back(forms);
        // Lam and alef are drawn as one ligature, alone and joined to the letter before.
        std::vector<int> ligatures;
        for (char32_t alef : kAlefs) {
            ligatures.push_back(fixed(m.advance(text({kLam, alef}))));
            ligatures.push_back(fixed(m.advance(text({kTatweel, kLam, alef})) - kashida));
        }
        lamAlef.push_back(ligatures);

        qreal wide = 0;
        for (char32_t c : kWideSamples)
            wide = std::max(wide, m.advance(text({c})));
        wideAdvance.push_back(fixed(wide));
        otherAdvance.resize(std::size(kOtherBlocks));
        for (std::size_t i = 0; i < std::size(kOtherBlocks); ++i) {
            qreal sum = 0;
            int count = 0;
            for (char32_t c = kOtherBlocks[i].first; c <= kOtherBlocks[i].last; ++c)
                if (drawn(c)) {
                    sum += m.advance(text({c}));
                    ++count;
                }
            otherAdvance[i].push_back(fixed(sum / count));
        }

        // Kerning between letters of the phrase font, as it is applied to
        // the first of a pair: every pair at the layout's size, then at the
        // smaller sizes the pairs kerned there.
        const auto kernAt = [&](char32_t a, char32_t b) {
            const int kern = fixed(m.advance(text({a, b}))) - row[a] - row[b];
            if (kern != 0) {
                auto &v = kerns[{static_cast<int>(a), static_cast<int>(b)}];
                v.resize(sizes.size(), 0);
                v[k] = kern;
            }
        };
        if (k == 0) {
            for (char32_t a : kernedChars())
                for (char32_t b : kernedChars())
                    kernAt(a, b);
        } else {
            std::vector<std::pair<int, int>> pairs;
            for (const auto &entry : kerns)
                pairs.push_back(entry.first);
            for (const auto &[a, b] : pairs)
                kernAt(static_cast<char32_t>(a), static_cast<char32_t>(b));
        }

        // The height of each face: a line is as high as the highest ascent
        // and the deepest descent of the faces on it.
        std::vector<int> ascents(faces.size()), descents(faces.size());
        for (std::size_t f = 0; f < faces.size(); ++f)
            for (const Measure::Run &run : m.runs(faceSamples[f]))
                if (run.face == faces[f]) {
                    ascents[f] = run.ascent;
                    descents[f] = run.descent;
                }
        const int leading = fixed(fm.leading());
        ascent.push_back(ascents);
        descent.push_back(descents);
        leadings.push_back(leading);

        // The slot's measure of lines, which the checker repeats: lines are
        // set on whole pixels, a leading apart, and the text's height is
        // rounded up. Checked here against Qt for lines of each face alone
        // and every other line in the phrase font.
        const auto heightOf = [&](const std::vector<unsigned> &lineFaces) {
            int h = -leading;
            for (unsigned mask : lineFaces) {
                h = (h + leading + 63) / 64 * 64;
                int a = 0, d = 0;
                for (std::size_t f = 0; f < faces.size(); ++f)
                    if (mask & (1u << f)) {
                        a = std::max(a, ascents[f]);
                        d = std::max(d, descents[f]);
                    }
                h += a + d;
            }
            return (h + 63) / 64;
        };
        for (std::size_t f = 0; f < faces.size(); ++f)
            for (int n = 1; n <= 5; ++n)
                for (const bool alternate : {false, true}) {
                    QStringList l;
                    std::vector<unsigned> masks;
                    for (int i = 0; i < n; ++i) {
                        const bool plain = alternate && i % 2 == 1;
                        l << (plain ? QStringLiteral("x") : faceSamples[f]);
                        masks.push_back(plain ? 1u : faceSampleMasks[f]);
                    }
                    const int measured =
                        QFontMetrics(font)
                            .boundingRect(QRect(0, 0, area.width(), 1 << 20),
                                          Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                                          l.join(QLatin1Char('\n')))
                            .height();
                    if (measured != heightOf(masks)) {
                        std::fprintf(stderr,
                                     "kest4-phrasewidths: %d lines of %s at %d px are %d pixels "
                                     "high, not %d as the checker reckons\n",
                                     n, qPrintable(faces[f]), sizes[k], measured, heightOf(masks));
                        return 1;
                    }
                }
    }

    Output out;
    out.line("// Generated by kest4-phrasewidths (tools/phrasewidths.cpp; build target");
    out.line("// phrase-widths) from the window's phrase slot as Qt lays it out with the");
    out.line("// fonts KEST4's packages bring. Do not edit: regenerate.");
    out.line("#pragma once");
    out.line("");
    out.line("#include <cstdint>");
    out.line("");
    out.line("// clang-format off");
    out.line("namespace kest4::slotdata {");
    out.line("");
    out.line("// Type sizes in pixels, from the layout's down to the smallest.");
    out.line("inline constexpr int kLayoutPixels = " + std::to_string(layoutPixels) + ";");
    out.line("inline constexpr int kFloorPixels = " + std::to_string(kPhraseFloorPixels) + ";");
    out.line("inline constexpr int kSizes = " + std::to_string(sizes.size()) + ";");
    out.line("// The slot's width for text, in 1/64 pixel.");
    out.line("inline constexpr std::int32_t kLineWidth = " + std::to_string(area.width() * 64) +
             ";");
    out.line("");
    out.line("// The faces a phrase is drawn in: the phrase font and its fallbacks.");
    out.line("inline constexpr int kFaces = " + std::to_string(faces.size()) + ";");
    for (std::size_t f = 0; f < faces.size(); ++f)
        out.line("//   " + std::to_string(f) + ": " + faces[f].toStdString());
    out.line("// The height a line of each face takes, in 1/64 pixel: ascent and descent,");
    out.line("// by size and face; lines stand a leading apart.");
    out.line("inline constexpr std::int32_t kAscent[kSizes][kFaces] = {");
    for (const auto &v : ascent)
        out.line("    " + braced(v) + ",");
    out.line("};");
    out.line("inline constexpr std::int32_t kDescent[kSizes][kFaces] = {");
    for (const auto &v : descent)
        out.line("    " + braced(v) + ",");
    out.line("};");
    out.line("inline constexpr std::int32_t kLeading[kSizes] = " + braced(leadings) + ";");
    out.line("// The height the lines may take: the slot's, and the overhang of the last");
    out.line("// line's descent that the slot allows, in 1/64 pixel.");
    out.line("inline constexpr std::int32_t kTextHeight = " +
             std::to_string((area.height() + kPhraseOverhang) * 64) + ";");
    out.line("");
    out.line("// The characters with widths of their own, in blocks laid end to end.");
    out.line("struct Block { char32_t first; char32_t last; std::uint16_t row; };");
    out.line("inline constexpr Block kBlocks[] = {");
    {
        std::size_t row = 0;
        for (const Block &b : kBlocks) {
            out.line("    {" + hex(b.first) + ", " + hex(b.last) + ", " + std::to_string(row) +
                     "},");
            row += b.last - b.first + 1;
        }
    }
    out.line("};");
    out.line("inline constexpr int kRows = " + std::to_string(rows.size()) + ";");
    out.line("// The face of each character.");
    out.line("inline constexpr std::uint8_t kFaceOfRow[kRows] = {");
    out.text += numbers(faceOfRow, 32, "    ");
    out.line("};");
    // Each character's advances stand together, one for each size.
    const auto bySize = [&](const std::vector<std::vector<int>> &table, std::size_t i) {
        std::vector<int> v;
        for (const auto &size : table)
            v.push_back(size[i]);
        return braced(v);
    };
    out.line("// Advances in 1/64 pixel, by character and size.");
    out.line("inline constexpr std::uint16_t kAdvance[kRows][kSizes] = {");
    for (std::size_t r = 0; r < rows.size(); ++r)
        out.line("    " + bySize(advances, r) + ", // " + hex(rows[r]));
    out.line("};");
    out.line("");
    out.line("// Arabic letters U+0600 to U+06FF joined: final, initial and medial forms.");
    out.line("inline constexpr std::uint16_t kArabicForm[3 * 256][kSizes] = {");
    for (std::size_t i = 0; i < 3 * 256; ++i)
        out.line("    " + bySize(arabicForms, i) + ", // " +
                 std::array<const char *, 3>{"final", "initial", "medial"}[i / 256] + " " +
                 hex(static_cast<char32_t>(0x0600 + i % 256)));
    out.line("};");
    out.line("// Lam with U+0622, U+0623, U+0625, U+0627: the ligature alone, then joined.");
    out.line("inline constexpr std::uint16_t kLamAlef[8][kSizes] = {");
    for (std::size_t i = 0; i < 8; ++i)
        out.line("    " + bySize(lamAlef, i) + ",");
    out.line("};");
    out.line("");
    out.line("// East Asian wide and full-width characters.");
    out.line("inline constexpr int kWideFace = " + std::to_string(wideFace) + ";");
    out.line("inline constexpr std::uint16_t kWideAdvance[kSizes] = " + braced(wideAdvance) + ";");
    out.line("// Characters of other blocks: the mean advance of the block's characters.");
    out.line("struct OtherBlock { char32_t first; char32_t last; std::uint8_t face; std::uint16_t "
             "by[kSizes]; };");
    out.line("inline constexpr OtherBlock kOtherBlocks[] = {");
    for (std::size_t i = 0; i < std::size(kOtherBlocks); ++i)
        out.line("    {" + hex(kOtherBlocks[i].first) + ", " + hex(kOtherBlocks[i].last) + ", " +
                 std::to_string(otherFaces[i]) + ", " + braced(otherAdvance[i]) + "},");
    out.line("};");
    // The widest block, for characters of any other.
    std::size_t widest = 0;
    for (std::size_t i = 0; i < std::size(kOtherBlocks); ++i)
        if (otherAdvance[i][0] > otherAdvance[widest][0])
            widest = i;
    out.line("// Any other character: as the widest of those blocks.");
    out.line("inline constexpr int kOtherFace = " + std::to_string(otherFaces[widest]) + ";");
    out.line("inline constexpr std::uint16_t kOtherAdvance[kSizes] = " +
             braced(otherAdvance[widest]) + ";");
    out.line("");
    out.line("// Ink past the advance of the last letter on a line, in 1/64 pixel.");
    out.line("struct Overhang { char32_t c; std::uint16_t by[kSizes]; };");
    out.line("inline constexpr Overhang kOverhangs[] = {");
    for (const auto &[c, v] : overhangs)
        out.line("    {" + hex(c) + ", " + braced(v) + "},");
    out.line("};");
    out.line("// Kerning of pairs of ASCII, Latin-1, Greek and Cyrillic characters, added to");
    out.line("// the first's advance, in 1/64 pixel.");
    out.line("struct Kern { char16_t first; char16_t second; std::int16_t by[kSizes]; };");
    out.line("inline constexpr Kern kKerns[] = {");
    for (const auto &[pair, v] : kerns)
        out.line("    {" + hex(static_cast<char32_t>(pair.first)) + ", " +
                 hex(static_cast<char32_t>(pair.second)) + ", " + braced(v) + "},");
    out.line("};");
    out.line("");
    out.line("} // namespace kest4::slotdata");
    out.line("// clang-format on");

    const QByteArray bytes = QByteArray::fromStdString(out.text);
    if (check) {
        QFile f(outputPath);
        const QByteArray kept = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        // The faces a phrase falls back to depend on the fonts installed:
        // on a machine with other fonts than KEST4's packages bring, the
        // slot measures other widths, and the kept ones cannot be checked.
        if (!kept.isEmpty() && faceLines(kept) != faceLines(bytes)) {
            std::fprintf(stderr,
                         "kest4-phrasewidths: the slot falls back to other faces here than "
                         "%s was measured with (fonts installed beyond KEST4's); not checked\n",
                         qPrintable(outputPath));
            return kSkipped;
        }
        if (kept != bytes) {
            std::fprintf(stderr,
                         "kest4-phrasewidths: %s is not what the slot measures now; regenerate "
                         "it (cmake --build --preset dev --target phrase-widths)\n",
                         qPrintable(outputPath));
            return 1;
        }
        return 0;
    }
    QFile f(outputPath);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "kest4-phrasewidths: cannot write %s\n", qPrintable(outputPath));
        return 1;
    }
    std::printf("wrote %s: %zu characters, %zu faces, %zu kerning pairs\n", qPrintable(outputPath),
                rows.size(), faces.size(), kerns.size());
    return 0;
}
