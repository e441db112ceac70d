#pragma once

// Unsaved text kept when kest4-edit is made to end without asking (a
// signal, the session's end, its window taken away), to be offered again.
// Standard C++ and POSIX only.

#include "SafeSave.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kest4 {

// The recovery file for a set: unsaved text kept when the editor was made
// to end (a signal, the session's end), ".NAME.kest4-recover" beside it,
// readable by its owner alone.
std::string recoveryPathFor(const std::string &setPath);
// Where the text goes when it cannot go beside the set (a folder the
// teacher may not write in), and where a set never saved keeps its text:
// $XDG_STATE_HOME/kest4-edit, else ~/.local/state/kest4-edit; empty when
// neither is known.
std::string recoveryFolder();
// The name there for a set: its own name and a hash of its absolute path.
std::string fallbackRecoveryPathFor(const std::string &setPath);
// Writes the set's recovery file beside it, else in the recovery folder
// (made for it, owner-only); `where` is told which.
SaveResult writeRecovery(const std::string &setPath, std::string_view text,
                         std::string *where = nullptr);
// The text kept for a set, beside it or in the recovery folder, if any of
// ours is there.
std::optional<std::string> readRecovery(const std::string &setPath);
// Removes what is kept for a set, in both places.
void removeRecovery(const std::string &setPath);

// A set never saved: its text is kept in the recovery folder under a name
// of its own, "untitled-TIME-PID.kest4-recover".
std::string newUntitledRecoveryPath();
// Makes the recovery folder where it is not there yet, the user's alone;
// false when it cannot be made or is not the user's own folder.
bool makeRecoveryFolder();
// Those there, the newest first.
std::vector<std::string> untitledRecoveries();

// One recovery file by its own path: written replacing an earlier one of
// ours (never another user's file, nor through a link, never in place), read
// only when ours, removed only when ours.
SaveResult writeRecoveryFile(const std::string &path, std::string_view text);
std::optional<std::string> readRecoveryFile(const std::string &path);
void removeRecoveryFile(const std::string &path);

} // namespace kest4
