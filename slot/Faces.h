// The faces KEST4 draws in, as far as a phrase slot needs them, and the font
// setup that comes before any of them.
#pragma once

#include <QFont>
#include <QString>

namespace kest4 {

// Readies the fonts the faces are drawn from; it must come before Qt reads
// the list of fonts, which decides the phrase face's fallbacks as well as the
// families found. Done once; the functions below call it first.
void prepareFonts();

// The family `named` when it is installed, else `closeMatch` (the fonts
// KEST4's packages bring).
QString installedFamily(const char *named, const char *closeMatch);

// The face a phrase is drawn in at the slot's full size: "Times New Roman",
// 21 pixels, upright, not bold.
QFont phraseFont();

} // namespace kest4
