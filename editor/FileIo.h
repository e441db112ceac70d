#pragma once

// What the save and the recovery files share: a descriptor closed once, a
// whole file read, a failure in words. Private to the editor's file code.

#include "SafeSave.h"

#include <cerrno>
#include <cstdint>
#include <string>
#include <string_view>

#include <sys/stat.h>
#include <unistd.h>

namespace kest4::fileio {

// A save's new file: ".NAME" + kLeftoverMark + kLeftoverRandom hex digits.
constexpr std::string_view kLeftoverMark = ".kest4-";
constexpr std::size_t kLeftoverRandom = 12;

// Gives the new file what the old one is besides its bytes: its owner and
// group, permission bits, and extended attributes. None when all of it
// holds; else what a new file would lose, so that the save goes in place.
InPlaceCause giveWhatTheOldFileIs(int fd, const struct stat &old, const std::string &oldPath,
                                  const SaveOptions &options);

// Removes what saves of ours that were killed left in a folder.
void removeLeftovers(int folder);

inline SaveResult failed(std::string reason) {
    SaveResult result;
    result.reason = std::move(reason);
    return result;
}

inline std::int64_t nanoseconds(const struct timespec &t) {
    return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 +
           static_cast<std::int64_t>(t.tv_nsec);
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : fd_(fd) {}
    ~FileDescriptor() { close(); }
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;
    int get() const { return fd_; }
    // Closes now; the error of close, or 0.
    int close() {
        if (fd_ < 0)
            return 0;
        const int result = ::close(fd_);
        fd_ = -1;
        return result == 0 ? 0 : errno;
    }

private:
    int fd_;
};

// Reads a whole open file from its start; the errno of a failure, or 0.
inline int readAll(int fd, std::string &bytes) {
    bytes.clear();
    char buffer[1 << 16];
    for (off_t at = 0;;) {
        const ssize_t got = ::pread(fd, buffer, sizeof buffer, at);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return errno;
        if (got == 0)
            return 0;
        bytes.append(buffer, static_cast<std::size_t>(got));
        at += got;
    }
}

} // namespace kest4::fileio
