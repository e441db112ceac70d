// The files saves of ours leave behind when they are killed: known by their
// name and owner, removed by a later save into the folder once no save holds
// them.

#include "FileIo.h"

#include <algorithm>
#include <ctime>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace kest4 {

using fileio::kLeftoverMark;
using fileio::kLeftoverRandom;

bool isSaveLeftoverName(std::string_view name) {
    const std::size_t mark = name.size() >= kLeftoverMark.size() + kLeftoverRandom
                                 ? name.size() - kLeftoverMark.size() - kLeftoverRandom
                                 : std::string_view::npos;
    if (!name.starts_with('.') || mark == std::string_view::npos || mark < 1 ||
        name.substr(mark, kLeftoverMark.size()) != kLeftoverMark)
        return false;
    return std::all_of(name.end() - kLeftoverRandom, name.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

namespace fileio {

namespace {

// File systems whose locks another mount or host may not see (statfs f_type).
constexpr long kFuseMagic = 0x65735546;
constexpr long kNfsMagic = 0x6969;
constexpr long kSmbMagic = 0x517B;
constexpr long kSmb2Magic = 0xFE534D42;
constexpr long kCifsMagic = 0xFF534D42;

} // namespace

// Removes what saves of ours that were killed left in a folder: hidden
// files by our name pattern, ours, held by no save that is still running
// (a save holds a lock on its new file while it writes it).
void removeLeftovers(int folder) {
    const int listFd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listFd < 0)
        return;
    DIR *list = ::fdopendir(listFd);
    if (!list) {
        ::close(listFd);
        return;
    }
    // On FUSE and network file systems a lock may be kept per mount or per
    // host, so a save through another mount or machine may not be seen to
    // hold its file: there only files an hour old are taken for killed.
    struct statfs where {};
    const bool locksLocal = ::fstatfs(listFd, &where) == 0 && where.f_type != kFuseMagic &&
                            where.f_type != kNfsMagic && where.f_type != kSmbMagic &&
                            where.f_type != kSmb2Magic && where.f_type != kCifsMagic;
    const std::int64_t hourAgo =
        (static_cast<std::int64_t>(std::time(nullptr)) - 3600) * 1'000'000'000;
    std::vector<std::string> leftovers;
    while (const struct dirent *entry = ::readdir(list))
        if (isSaveLeftoverName(entry->d_name))
            leftovers.emplace_back(entry->d_name);
    ::closedir(list);
    for (const std::string &name : leftovers) {
        struct stat st {};
        if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
            (!locksLocal && nanoseconds(st.st_mtim) > hourAgo))
            continue;
        int fd = ::openat(folder, name.c_str(),
                          O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            fd = ::openat(folder, name.c_str(),
                          O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat opened {};
        // Only the file looked at, and only when no save holds it.
        if (::fstat(fd, &opened) == 0 && opened.st_ino == st.st_ino && opened.st_dev == st.st_dev &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlinkat(folder, name.c_str(), 0);
        ::close(fd);
    }
}

} // namespace fileio

} // namespace kest4
