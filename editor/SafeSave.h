#pragma once

// Writing a set so that a failure leaves the old file whole, and so that what the file is besides
// its bytes (its other names, owner, group, permissions, ACL and extended attributes) stays as it
// was. Standard C++ and POSIX (Linux) only.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kest4 {

// What tells one version of a file from another, and what a name leads to:
// a file put in its place has another inode, one written in place another
// size, modification or change time; a name that became a symbolic link
// leads elsewhere.
struct FileStamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modifiedNs = 0; // time of the last change of its bytes, in ns
    std::int64_t changedNs = 0;  // time of the last change of its bytes or its inode
    std::uint32_t mode = 0;      // permission bits (07777)
    bool isLink = false;         // the name itself is a symbolic link
    std::string leadsTo;         // then the file it leads to, links followed; empty otherwise
    bool operator==(const FileStamp &) const = default;
};

// The stamp of the file a path names, with whether the name is a link (and
// to what); nullopt when there is no such name. A link that leads nowhere
// has a stamp with `isLink`, `leadsTo` and no device or inode.
std::optional<FileStamp> stampOf(const std::string &path);

// A name made absolute against the current folder, "." and ".." taken as
// written (no links followed): two spellings of one name give the same.
// Empty where the current folder cannot be known.
std::string absoluteName(const std::string &path);

// How what a name leads to now differs from the file opened there.
enum class DiskChange {
    None,     // the same file, as it was
    Changed,  // the same file, its bytes or inode changed (written in place, chmod, ...)
    Gone,     // nothing by that name any more
    Replaced, // another file stands at the name
    Relinked, // the name is now a symbolic link, or one to somewhere else
};
DiskChange diskChange(const FileStamp &opened, const std::optional<FileStamp> &now);

// How a save reached the disk.
enum class SaveWay {
    NewFile,  // there was no file by that name
    Replaced, // a new file, synced, renamed over the old one
    InPlace,  // the old file's bytes rewritten, its inode kept
};

// Why a save went in place: what a new file put in the old one's place
// would have lost.
enum class InPlaceCause {
    None,
    HardLinks,         // the file has other names, which would keep the old text
    Owner,             // its owner or group, which a new file of ours cannot take
    Attributes,        // its permissions, ACL or extended attributes, which cannot be copied
    FolderNotWritable, // no new file can be made in its folder
    StickyFolder,      // its folder is shared and sticky, and the file another user's
};

struct SaveResult {
    bool saved = false;
    std::string reason; // why not, in words: "The disk is full."
    // Not saved: whether the file on disk is as it was. False only when a
    // save in place failed and the old bytes could not be written back.
    bool fileKept = true;
    SaveWay way = SaveWay::NewFile;
    InPlaceCause cause = InPlaceCause::None;
    // Saved: the stamp of the file as written, taken from the file itself,
    // so that a change by another program right after the save still shows.
    std::optional<FileStamp> stamp;
};

// Words for the status bar on how a save went: "(a new file in place of the
// old one)", "in place: it has 2 names (hard links) ...".
std::string describeSave(const SaveResult &result);

// How the bytes reach the file: as by ::write (the bytes written, or -1
// with errno set). Another only where a test stands in for a full disk.
using WriteBytes = std::function<std::ptrdiff_t(int fd, const char *from, std::size_t bytes)>;

// The points of a save a test may stop it at (as a kill would).
enum class SaveStep {
    NewFileMade,    // the new file exists, nothing written in it
    NewFileSynced,  // the new file is complete and on the disk, not yet renamed
    Renamed,        // renamed over the old one, the folder not yet synced
    InPlaceWritten, // the old file's bytes rewritten, not yet synced
};

struct SaveOptions {
    // Follow a symbolic link at the path and write the file it leads to (a
    // link that was there when the file was opened). Otherwise a link at the
    // path is replaced by the file, never written through.
    bool followLinks = true;
    // The permission bits of the file written, whatever the old one had
    // (else the old file's, or 0666 less the umask for a new one).
    std::optional<std::uint32_t> mode;
    // The permission bits of the file where there is none at the path (or
    // a link not to follow), else 0666 less the umask.
    std::optional<std::uint32_t> newFileMode;
    // Never in place: fail where a new file cannot take the old one's place.
    bool replaceOnly = false;
    WriteBytes writeBytes;
    std::function<void(SaveStep)> atStep;
};

// Writes `bytes` to `path`. The way is chosen before anything is written:
// - a new file in the same folder (created with O_EXCL under a hidden
//   name ".NAME.kest4-XXXXXXXXXXXX", never left behind on a failure), given
//   the old file's owner, group, permission bits and extended attributes
//   (its ACL among them), written, synced, renamed over `path`, the folder
//   synced: until the rename the old file is whole;
// - in place, where that new file would part hard links, lose the owner,
//   group, permissions or attributes, or cannot be made or renamed (a folder
//   we may not write, a sticky folder and another's file): the old bytes are
//   read and held, room for the new ones asked for, the new bytes written
//   over the old, the file cut to length and synced; on any failure the old
//   bytes are written back. A file system that has no room even for those
//   (a copy-on-write one, a quota) may leave the file part old, part new:
//   the result says so (`fileKept` false). Nor does a crash or a kill in the
//   middle of the write leave it whole: in place is only for files a new
//   one would lose something of.
// On a failure the reason names the cause: a full disk or quota, a
// read-only file system, permission denied, a name too long, the folder
// gone, something other than a regular file at `path`. Before it writes, a
// save removes the hidden files of earlier saves in that folder that were
// killed before they ended (ours, by name and owner, and held by no save).
SaveResult saveFile(const std::string &path, std::string_view bytes,
                    const SaveOptions &options = {});

// Whether a name in a folder is one a save of ours writes while it runs.
bool isSaveLeftoverName(std::string_view name);

} // namespace kest4
