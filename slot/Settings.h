#pragma once

// What KEST4's programs keep between runs: nothing.

namespace kest4 {

// Points Qt's settings (its own, and those of its dialogs) at a folder that
// can never be made, so that nothing is read from or written to the user's
// configuration. Called before anything of Qt's could keep state.
void keepNoSettings();

} // namespace kest4
