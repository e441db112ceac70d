#pragma once

#include "TextEncoding.h"

#include <string_view>

namespace kest4 {

// How the window's phrase slot shows a phrase: whole in the layout's type,
// whole in smaller type, or cut with an ellipsis (the whole phrase then only
// a tooltip).
enum class SlotFit { Whole, Smaller, Cut };

// What the slot does with a phrase text (the bytes between the kind letter
// and the separator), decoded as the window decodes the file. The slot is
// modelled without drawing: the advance of each character at each type size
// the window tries, as Qt lays them out with KEST4's fonts (measured into
// PhraseWidthData.h), lines broken where the window breaks them, and as many
// lines as fit the slot's height. Near the edge between two verdicts, where
// kerning, shaping or fallback fonts the model does not follow tip the
// balance, the verdict may be one step off.
SlotFit slotFit(std::string_view phrase, TextEncoding encoding);

} // namespace kest4
