// The font setup and the phrase face.
#include "Faces.h"

#include <QFontDatabase>
#include <QStringList>

#if KEST4_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

namespace kest4 {

namespace {

#if KEST4_FONTCONFIG
// The feedback face's close match comes as OpenType and, from the same
// package, twice as Type 1, which FreeType reads several times slower (about
// 2.5 ms against 0.4 ms, at start-up). Fontconfig is told to leave the Type 1
// copies out before Qt lists the fonts; where the OpenType copy is missing,
// nothing is changed. The list is one for the whole program, and a phrase's
// fallback fonts come from it too, so every program that draws a phrase
// slot sets it up alike.
void preferOpenTypeChancery() {
    static const char kRejectType1[] = R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig><selectfont><rejectfont><pattern>
  <patelt name="family"><string>Z003</string></patelt>
  <patelt name="fontformat"><string>Type 1</string></patelt>
</pattern></rejectfont></selectfont></fontconfig>)";
    FcConfig *config = FcInitLoadConfig();
    if (!config)
        return;
    bool keep = FcConfigParseAndLoadFromMemory(
                    config, reinterpret_cast<const FcChar8 *>(kRejectType1), FcFalse) &&
                FcConfigBuildFonts(config);
    if (keep) {
        FcPattern *z003 = FcNameParse(reinterpret_cast<const FcChar8 *>("Z003"));
        FcObjectSet *files = FcObjectSetBuild(FC_FILE, nullptr);
        FcFontSet *found = FcFontList(config, z003, files);
        keep = found && found->nfont > 0;
        if (found)
            FcFontSetDestroy(found);
        FcObjectSetDestroy(files);
        FcPatternDestroy(z003);
    }
    if (keep)
        FcConfigSetCurrent(config);
    FcConfigDestroy(config);
}
#endif

} // namespace

void prepareFonts() {
    static bool done = false;
    if (done)
        return;
    done = true;
#if KEST4_FONTCONFIG
    preferOpenTypeChancery();
#endif
}

// Naming an installed family spares Qt the search for a substitute, which
// costs a fontconfig sort of every font on the system for each face.
QString installedFamily(const char *named, const char *closeMatch) {
    prepareFonts();
    static const QStringList installed = QFontDatabase::families();
    const QString family = QString::fromLatin1(named);
    return installed.contains(family) ? family : QString::fromLatin1(closeMatch);
}

QFont phraseFont() {
    QFont font(installedFamily("Times New Roman", "Liberation Serif"));
    font.setPixelSize(21);
    // Set, not inherited, as every face of the drill's window is.
    font.setBold(false);
    font.setItalic(false);
    return font;
}

} // namespace kest4
