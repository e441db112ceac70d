// What a file is besides its bytes, given to the new file of a save: owner,
// group, permission bits, extended attributes (its ACL among them).

#include "FileIo.h"

#include <map>
#include <optional>

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace kest4::fileio {

namespace {

// The extended attributes of a file (its ACL among them), by name; nullopt
// when they cannot all be read.
using Attributes = std::map<std::string, std::string>;

template <typename List, typename Get> std::optional<Attributes> attributesBy(List list, Get get) {
    for (int attempt = 0; attempt < 8; ++attempt) {
        const ssize_t length = list(nullptr, 0);
        if (length < 0)
            return errno == ENOTSUP ? std::optional<Attributes>(Attributes{}) : std::nullopt;
        std::string names(static_cast<std::size_t>(length), '\0');
        const ssize_t got = list(names.data(), names.size());
        if (got < 0 && errno == ERANGE)
            continue; // an attribute came since the first call
        if (got < 0)
            return std::nullopt;
        names.resize(static_cast<std::size_t>(got));
        Attributes attributes;
        bool again = false;
        for (std::size_t at = 0; at < names.size();) {
            const std::size_t end = names.find('\0', at);
            const std::string name = names.substr(at, end - at);
            at = end == std::string::npos ? names.size() : end + 1;
            if (name.empty())
                continue;
            const ssize_t size = get(name.c_str(), nullptr, 0);
            if (size < 0 && errno == ENODATA) {
                again = true; // removed since the list
                break;
            }
            if (size < 0)
                return std::nullopt;
            std::string value(static_cast<std::size_t>(size), '\0');
            const ssize_t read = get(name.c_str(), value.data(), value.size());
            if (read < 0 && (errno == ERANGE || errno == ENODATA)) {
                again = true;
                break;
            }
            if (read < 0)
                return std::nullopt;
            value.resize(static_cast<std::size_t>(read));
            attributes.emplace(name, std::move(value));
        }
        if (!again)
            return attributes;
    }
    return std::nullopt;
}

std::optional<Attributes> attributesOf(const std::string &path) {
    return attributesBy(
        [&](char *list, std::size_t size) { return ::llistxattr(path.c_str(), list, size); },
        [&](const char *name, void *value, std::size_t size) {
            return ::lgetxattr(path.c_str(), name, value, size);
        });
}

std::optional<Attributes> attributesOf(int fd) {
    return attributesBy([&](char *list, std::size_t size) { return ::flistxattr(fd, list, size); },
                        [&](const char *name, void *value, std::size_t size) {
                            return ::fgetxattr(fd, name, value, size);
                        });
}

} // namespace

// Gives the new file what the old one is besides its bytes: its owner and
// group, permission bits, and extended attributes. None when all of it
// holds; else what a new file would lose, so that the save goes in place.
InPlaceCause giveWhatTheOldFileIs(int fd, const struct stat &old, const std::string &oldPath,
                                  const SaveOptions &options) {
    struct stat now {};
    if (::fstat(fd, &now) != 0)
        return InPlaceCause::Owner;
    if (now.st_uid != old.st_uid || now.st_gid != old.st_gid) {
        // Only root may give a file away; a member of the old group may
        // give it that group.
        if (::fchown(fd, old.st_uid, old.st_gid) != 0)
            static_cast<void>(::fchown(fd, static_cast<uid_t>(-1), old.st_gid));
        if (::fstat(fd, &now) != 0 || now.st_uid != old.st_uid || now.st_gid != old.st_gid)
            return InPlaceCause::Owner;
    }
    // After the owner: a change of owner clears set-user-ID.
    if (options.mode) // a file of the editor's own: nothing else to keep
        return ::fchmod(fd, static_cast<mode_t>(*options.mode)) == 0 ? InPlaceCause::None
                                                                     : InPlaceCause::Attributes;
    // A file system that keeps no permission bits (a FAT stick) refuses;
    // what counts is whether the new file ends with the old one's bits.
    static_cast<void>(::fchmod(fd, old.st_mode & 07777));

    // The attributes as the old file has them, and no other (a folder's
    // default ACL gives a new file one the old file may not have). The ACL
    // comes after the permission bits: it sets the group's bits to its mask.
    const std::optional<Attributes> wanted = attributesOf(oldPath);
    const std::optional<Attributes> given = attributesOf(fd);
    if (!wanted || !given)
        return InPlaceCause::Attributes;
    for (const auto &[name, value] : *given)
        if (!wanted->contains(name) && ::fremovexattr(fd, name.c_str()) != 0)
            return InPlaceCause::Attributes;
    for (const auto &[name, value] : *wanted) {
        const auto same = given->find(name);
        if ((same == given->end() || same->second != value) &&
            ::fsetxattr(fd, name.c_str(), value.data(), value.size(), 0) != 0)
            return InPlaceCause::Attributes;
    }
    if (attributesOf(fd) != wanted || ::fstat(fd, &now) != 0 ||
        (now.st_mode & 07777) != (old.st_mode & 07777))
        return InPlaceCause::Attributes;
    return InPlaceCause::None;
}

} // namespace kest4::fileio
