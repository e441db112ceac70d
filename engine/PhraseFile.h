#pragma once

#include "PhraseList.h"

#include <cstdint>
#include <string>

namespace kest4 {

// Question files above this size are refused: 1 GiB.
inline constexpr std::uint64_t kMaxPhraseFileBytes = std::uint64_t{1} << 30;

struct PhraseFileRead {
    enum class Status {
        Loaded,   // `list` holds the cleaned lines of the file
        NotFound, // no regular file of that name
        Failed,   // the file exists but could not be read; `error` says why
    };
    Status status = Status::NotFound;
    PhraseList list;
    std::string error;
};

// True when `path` names a regular file (after following symbolic links).
// Folders, FIFOs, devices and sockets do not count: reading a FIFO or a
// device such as /dev/urandom would wait for ever or never end.
bool isRegularFile(const std::string &path);

// Reads and cleans a phrase file in one pass. Nothing is shared with any
// earlier list: on NotFound and Failed the caller keeps what it had.
PhraseFileRead readPhraseFile(const std::string &path, LineObserver *observer = nullptr);

} // namespace kest4
