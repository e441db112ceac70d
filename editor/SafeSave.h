#pragma once

// Writing a file so that a failure at any point leaves the old file whole.
// Standard C++ and POSIX only.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kest4 {

// What tells one version of a file from another: a file put in its place
// has another inode, one written in place another size or time of change.
struct FileStamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modifiedNs = 0; // time of the last change of its bytes, in ns
    bool operator==(const FileStamp &) const = default;
};

// The stamp of the file a path names (symbolic links followed); nullopt
// when there is no such file or it cannot be reached.
std::optional<FileStamp> stampOf(const std::string &path);

struct SaveResult {
    bool saved = false;
    std::string reason; // why not, in words: "The disk is full."
    // Saved: the stamp of the file as written, taken from the file itself,
    // so that a change by another program right after the save still shows.
    std::optional<FileStamp> stamp;
};

// How the bytes reach the new file: as by ::write (the bytes written, or -1
// with errno set). Another only where a test stands in for a full disk.
using WriteBytes = std::function<std::ptrdiff_t(int fd, const char *from, std::size_t bytes)>;

// Writes `bytes` to a new file in the same folder (created with O_EXCL
// under a unique hidden name, never left behind on a failure), writes it
// all, flushes it to disk, gives it the old file's permission bits and owner
// (a new file: 0666 less the umask), renames it over `path` and flushes the
// folder. Until the rename the old file is whole; on any failure the new
// file is removed and `path` is untouched. A symbolic link at `path` is
// followed: the file it names is written, in that file's folder, and the
// link stays a link. The reason names the cause: a full disk or quota, a
// read-only file system, permission denied, a name too long, the folder
// gone, something other than a regular file at `path`.
SaveResult saveFile(const std::string &path, std::string_view bytes,
                    const WriteBytes &writeBytes = {});

} // namespace kest4
