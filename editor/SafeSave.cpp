// Saving a set: through a new file and a rename where that keeps everything
// the old file was, in place (with the old bytes held) where it would not.
#include "SafeSave.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <random>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace kest4 {

namespace {

constexpr std::string_view kFolderInPlace = "A folder stands where the file should be.";
constexpr std::string_view kNotAFile =
    "Something other than a file (a device, a pipe, a socket) stands where the file should be.";
constexpr std::string_view kLeftoverMark = ".kest4-";
constexpr std::size_t kLeftoverRandom = 12;
// File systems whose locks another mount or host may not see (statfs f_type).
constexpr long kFuseMagic = 0x65735546;
constexpr long kNfsMagic = 0x6969;
constexpr long kSmbMagic = 0x517B;
constexpr long kSmb2Magic = 0xFE534D42;
constexpr long kCifsMagic = 0xFF534D42;

// Where in a save a failure came: what "permission denied" or "no such
// file" refers to.
enum class Step { Folder, File, Write };

std::string reasonFor(int error, Step step) {
    switch (error) {
    case ENOSPC:
        return "The disk is full.";
    case EDQUOT:
        return "The disk quota is full.";
    case EROFS:
        return "The file system is read-only.";
    case EACCES:
    case EPERM:
        return step == Step::File ? "Permission denied: you may not change this file."
                                  : "Permission denied: you may not write in this folder.";
    case ENAMETOOLONG:
        return "The file name is too long.";
    case ENOENT:
    case ENOTDIR:
        if (step != Step::Write)
            return "The folder no longer exists.";
        break;
    case ELOOP:
        return "Too many symbolic links lead to the file.";
    case EISDIR:
        return std::string(kFolderInPlace);
    default:
        break;
    }
    return std::strerror(error) + std::string(".");
}

SaveResult failed(std::string reason) {
    SaveResult result;
    result.reason = std::move(reason);
    return result;
}

std::int64_t nanoseconds(const struct timespec &t) {
    return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 +
           static_cast<std::int64_t>(t.tv_nsec);
}

FileStamp stampFrom(const struct stat &st) {
    FileStamp stamp;
    stamp.device = static_cast<std::uint64_t>(st.st_dev);
    stamp.inode = static_cast<std::uint64_t>(st.st_ino);
    stamp.size = static_cast<std::uint64_t>(st.st_size);
    stamp.modifiedNs = nanoseconds(st.st_mtim);
    stamp.changedNs = nanoseconds(st.st_ctim);
    stamp.mode = static_cast<std::uint32_t>(st.st_mode & 07777);
    return stamp;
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

// The new file while it is written: removed again unless it became the file.
class NewFile {
public:
    NewFile(int folder, std::string name, int fd)
        : folder_(folder), name_(std::move(name)), fd_(fd) {}
    ~NewFile() {
        fd_.close();
        if (!kept_)
            ::unlinkat(folder_, name_.c_str(), 0);
    }
    NewFile(const NewFile &) = delete;
    NewFile &operator=(const NewFile &) = delete;
    int fd() const { return fd_.get(); }
    int close() { return fd_.close(); }
    const std::string &name() const { return name_; }
    void keep() { kept_ = true; }

private:
    int folder_;
    std::string name_;
    FileDescriptor fd_;
    bool kept_ = false;
};

struct Place {
    std::string folder;
    std::string name;
    int error = 0;
};

Place placeOf(const std::string &path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return {".", path};
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

std::string joined(const Place &place) {
    return place.folder == "/" ? "/" + place.name : place.folder + "/" + place.name;
}

// The file a path names once the symbolic links at its end are followed:
// the teacher who opened a link edits the file it names, and the link stays
// a link. Links among the folders on the way are left to the system.
Place followLinks(const std::string &path) {
    std::string current = path;
    for (int hops = 0;; ++hops) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            break;
        if (hops == 40)
            return {{}, {}, ELOOP};
        std::string target(std::max<std::size_t>(static_cast<std::size_t>(st.st_size), 255) + 1,
                           '\0');
        const ssize_t length = ::readlink(current.c_str(), target.data(), target.size());
        if (length < 0)
            return {{}, {}, errno};
        if (static_cast<std::size_t>(length) == target.size())
            continue; // the link grew since lstat: read it again
        target.resize(static_cast<std::size_t>(length));
        current = target.starts_with('/') ? target : placeOf(current).folder + "/" + target;
    }
    return placeOf(current);
}

// A hidden name beside the file, unique by a random part, short enough for
// any file system that took the file's own name.
std::string newFileName(std::string_view name) {
    static thread_local std::mt19937_64 random{std::random_device{}() ^
                                               static_cast<std::uint64_t>(::getpid())};
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out = "." + std::string(name.substr(0, 64)) + std::string(kLeftoverMark);
    std::uint64_t bits = random();
    for (std::size_t i = 0; i < kLeftoverRandom; ++i, bits >>= 4)
        out.push_back(kHex[bits & 0xF]);
    return out;
}

void stepReached(const SaveOptions &options, SaveStep step) {
    if (options.atStep)
        options.atStep(step);
}

// Writes all of `bytes` at the file's offset; 0, or the errno of the failure.
int writeAll(int fd, std::string_view bytes, const WriteBytes &writeBytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const std::size_t want = std::min<std::size_t>(bytes.size() - done, std::size_t{1} << 30);
        const std::ptrdiff_t wrote = writeBytes ? writeBytes(fd, bytes.data() + done, want)
                                                : ::write(fd, bytes.data() + done, want);
        if (wrote < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (wrote == 0)
            return EIO;
        done += static_cast<std::size_t>(wrote);
    }
    return 0;
}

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

// Reads a whole open file from its start; the errno of a failure, or 0.
int readAll(int fd, std::string &bytes) {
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

// Puts bytes at the start of a file and cuts it there; 0 or an errno.
int rewrite(int fd, std::string_view bytes, const WriteBytes &writeBytes) {
    if (::lseek(fd, 0, SEEK_SET) != 0)
        return errno;
    if (const int error = writeAll(fd, bytes, writeBytes); error != 0)
        return error;
    while (::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0)
        if (errno != EINTR)
            return errno;
    return 0;
}

// Writes the file itself, its inode kept: the way for a file that a new
// one in its place would part from its other names, owner or attributes.
SaveResult saveInPlace(int folder, const std::string &name, const struct stat &expected,
                       std::string_view bytes, const SaveOptions &options, InPlaceCause cause) {
    // Never through a link that came since the file was looked at, and
    // never into another file than the one looked at.
    FileDescriptor fd(
        ::openat(folder, name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0)
        return failed(errno == ELOOP ? "A symbolic link was put in the file's place while it "
                                       "was being saved."
                                     : reasonFor(errno, Step::File));
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        return failed(reasonFor(errno, Step::File));
    if (st.st_dev != expected.st_dev || st.st_ino != expected.st_ino || !S_ISREG(st.st_mode))
        return failed("Another program put another file in its place while it was being saved.");

    // The old bytes, held until the new ones are on the disk.
    std::string old;
    if (const int error = readAll(fd.get(), old); error != 0)
        return failed(reasonFor(error, Step::File));
    // Room for the new bytes first, where the file system can say so: a
    // full disk then refuses before a byte of the file is changed.
    if (bytes.size() > old.size() &&
        ::fallocate(fd.get(), FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(bytes.size())) != 0 &&
        (errno == ENOSPC || errno == EDQUOT))
        return failed(reasonFor(errno, Step::Write));

    int error = rewrite(fd.get(), bytes, options.writeBytes);
    if (error == 0) {
        stepReached(options, SaveStep::InPlaceWritten);
        if (::fsync(fd.get()) != 0)
            error = errno;
    }
    if (error != 0) {
        SaveResult result = failed(reasonFor(error, Step::Write));
        result.way = SaveWay::InPlace;
        result.cause = cause;
        // Writing the old bytes back needs room too, which a copy-on-write
        // file system or a quota may not give: what the file holds decides.
        std::string now;
        if ((rewrite(fd.get(), old, {}) != 0 || ::fsync(fd.get()) != 0) &&
            (readAll(fd.get(), now) != 0 || now != old)) {
            result.fileKept = false;
            result.reason += " The old text could not be written back either: the file on disk "
                             "may be part old, part new.";
        }
        return result;
    }
    if (::fstat(fd.get(), &st) != 0)
        return failed(reasonFor(errno, Step::Write));
    if (const int closeError = fd.close(); closeError != 0)
        return failed(reasonFor(closeError, Step::Write));
    SaveResult result;
    result.saved = true;
    result.way = SaveWay::InPlace;
    result.cause = cause;
    result.stamp = stampFrom(st);
    return result;
}

// Why a file that may not be written in place cannot be saved.
std::string cannotReplace(InPlaceCause cause) {
    switch (cause) {
    case InPlaceCause::FolderNotWritable:
    case InPlaceCause::StickyFolder:
        return reasonFor(EACCES, Step::Folder);
    case InPlaceCause::HardLinks:
        return "The file has other names (hard links).";
    default:
        return "Its owner, group, permissions or attributes cannot be given to a new file.";
    }
}

bool folderIsWritable(int folder) {
    return ::faccessat(folder, ".", W_OK | X_OK, AT_EACCESS) == 0;
}

} // namespace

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

std::optional<FileStamp> stampOf(const std::string &path) {
    struct stat st {};
    if (path.empty() || ::lstat(path.c_str(), &st) != 0)
        return std::nullopt;
    if (!S_ISLNK(st.st_mode))
        return stampFrom(st);
    FileStamp stamp;
    if (::stat(path.c_str(), &st) == 0)
        stamp = stampFrom(st);
    stamp.isLink = true;
    const Place target = followLinks(path);
    stamp.leadsTo = target.error != 0 ? std::string() : joined(target);
    return stamp;
}

DiskChange diskChange(const FileStamp &opened, const std::optional<FileStamp> &now) {
    if (!now)
        return DiskChange::Gone;
    if (now->isLink && (!opened.isLink || now->leadsTo != opened.leadsTo))
        return DiskChange::Relinked;
    if (now->isLink != opened.isLink || now->device != opened.device || now->inode != opened.inode)
        return DiskChange::Replaced;
    return *now == opened ? DiskChange::None : DiskChange::Changed;
}

std::string describeSave(const SaveResult &result) {
    switch (result.way) {
    case SaveWay::NewFile:
        return "as a new file";
    case SaveWay::Replaced:
        return "as a new file put in the old one's place";
    case SaveWay::InPlace:
        break;
    }
    switch (result.cause) {
    case InPlaceCause::HardLinks:
        return "in place: the file has other names (hard links), which a new file would part "
               "from it";
    case InPlaceCause::Owner:
        return "in place: the file's owner or group is not yours, and a new file could not keep "
               "them";
    case InPlaceCause::Attributes:
        return "in place: the file's permissions, ACL or extended attributes could not be given "
               "to a new file";
    case InPlaceCause::FolderNotWritable:
        return "in place: no new file can be made in its folder";
    case InPlaceCause::StickyFolder:
        return "in place: its folder is shared (sticky) and the file is another user's";
    case InPlaceCause::None:
        break;
    }
    return "in place";
}

SaveResult saveFile(const std::string &path, std::string_view bytes, const SaveOptions &options) {
    if (path.empty())
        return failed("No file name was given.");
    const Place place = options.followLinks ? followLinks(path) : placeOf(path);
    if (place.error != 0)
        return failed(reasonFor(place.error, Step::File));
    if (place.name.empty() || place.name == "." || place.name == "..")
        return failed(std::string(kFolderInPlace));

    // Everything below works in the folder as opened now, by names within
    // it, so the folder cannot change under the save.
    FileDescriptor folder(::open(place.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0)
        return failed(reasonFor(errno, Step::Folder));
    struct stat folderStat {};
    if (::fstat(folder.get(), &folderStat) != 0)
        return failed(reasonFor(errno, Step::Folder));
    const char *name = place.name.c_str();
    struct stat old {};
    bool exists = false;
    if (::fstatat(folder.get(), name, &old, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISDIR(old.st_mode))
            return failed(std::string(kFolderInPlace));
        // A link here is one not to follow: the new file takes its place.
        if (!S_ISREG(old.st_mode) && !S_ISLNK(old.st_mode))
            return failed(std::string(kNotAFile));
        exists = S_ISREG(old.st_mode);
        // A new file could replace a file we may not write, in a folder we
        // may: a file kept from changes stays so.
        if (exists && ::faccessat(folder.get(), name, W_OK, AT_EACCESS) != 0)
            return failed(reasonFor(errno, Step::File));
    } else if (errno != ENOENT) {
        return failed(reasonFor(errno, Step::File));
    }

    const bool writable = folderIsWritable(folder.get());
    if (writable)
        removeLeftovers(folder.get());

    // The ways decided without trying: a new file would part the links, or
    // could not be made or put in place.
    InPlaceCause cause = InPlaceCause::None;
    if (exists && old.st_nlink > 1)
        cause = InPlaceCause::HardLinks;
    else if (exists && !writable)
        cause = InPlaceCause::FolderNotWritable;
    else if (exists && (folderStat.st_mode & S_ISVTX) && ::geteuid() != 0 &&
             old.st_uid != ::geteuid() && folderStat.st_uid != ::geteuid())
        cause = InPlaceCause::StickyFolder;
    if (cause != InPlaceCause::None) {
        if (options.replaceOnly)
            return failed(cannotReplace(cause));
        return saveInPlace(folder.get(), place.name, old, bytes, options, cause);
    }

    // The bits asked for, exactly; else the old file's; else the umask's.
    const bool exact = options.mode || (!exists && options.newFileMode);
    const mode_t exactMode = static_cast<mode_t>(options.mode ? *options.mode
                                                 : exact      ? *options.newFileMode
                                                              : 0);
    const mode_t createMode = exact ? (exactMode & 0777) : exists ? (old.st_mode & 0777) : 0666;
    int fd = -1;
    std::string newName;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        newName = newFileName(place.name);
        fd = ::openat(folder.get(), newName.c_str(),
                      O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, createMode);
        if (fd < 0 && errno != EEXIST) {
            // A folder that refuses new files though it seemed writable (an
            // ACL, a security module): the file itself may still be written.
            if (exists && !options.replaceOnly && (errno == EACCES || errno == EPERM))
                return saveInPlace(folder.get(), place.name, old, bytes, options,
                                   InPlaceCause::FolderNotWritable);
            return failed(reasonFor(errno, Step::Folder));
        }
    }
    if (fd < 0)
        return failed(reasonFor(EEXIST, Step::Folder));
    NewFile file(folder.get(), newName, fd);
    // Held while the save runs, so that no other save takes it for one
    // that was killed. Where locks are not kept, it is not removed at all.
    static_cast<void>(::flock(fd, LOCK_EX | LOCK_NB));
    stepReached(options, SaveStep::NewFileMade);

    if (exists) {
        cause = giveWhatTheOldFileIs(fd, old, joined(place), options);
        if (cause != InPlaceCause::None && options.replaceOnly)
            return failed(cannotReplace(cause));
        if (cause != InPlaceCause::None) {
            file.close();
            return saveInPlace(folder.get(), place.name, old, bytes, options, cause);
        }
    } else if (exact && ::fchmod(fd, exactMode) != 0) {
        return failed(reasonFor(errno, Step::Write));
    }

    if (const int error = writeAll(fd, bytes, options.writeBytes); error != 0)
        return failed(reasonFor(error, Step::Write));
    if (::fsync(fd) != 0)
        return failed(reasonFor(errno, Step::Write));
    stepReached(options, SaveStep::NewFileSynced);
    if (::renameat(folder.get(), newName.c_str(), folder.get(), name) != 0) {
        const int error = errno;
        // A folder that lets us make files but not replace this one (a
        // sticky folder we did not foresee): the file itself.
        if (exists && !options.replaceOnly && (error == EPERM || error == EACCES)) {
            file.close();
            return saveInPlace(folder.get(), place.name, old, bytes, options,
                               InPlaceCause::StickyFolder);
        }
        return failed(reasonFor(error, Step::Folder));
    }
    file.keep();
    stepReached(options, SaveStep::Renamed);
    // The stamp after the rename, which changes the inode's change time.
    struct stat written {};
    const bool stamped = ::fstat(fd, &written) == 0;
    if (const int error = file.close(); error != 0)
        return failed("The text is in the file, but may not be on the disk: " +
                      reasonFor(error, Step::Write));

    // The rename is on the disk only once the folder is. Where it is not
    // (an I/O error), the text is in the file but may be lost in a crash: the
    // caller keeps it unsaved, and saving again is harmless.
    if (::fsync(folder.get()) != 0 && errno != EINVAL && errno != EROFS)
        return failed("The text is in the file, but may not be on the disk yet: " +
                      reasonFor(errno, Step::Write));
    SaveResult result;
    result.saved = true;
    result.way = exists ? SaveWay::Replaced : SaveWay::NewFile;
    if (stamped)
        result.stamp = stampFrom(written);
    return result;
}

std::string recoveryPathFor(const std::string &setPath) {
    const std::size_t name = setPath.rfind('/') + 1; // 0 where there is no slash
    return setPath.substr(0, name) + "." + setPath.substr(name) + ".kest4-recover";
}

std::string recoveryFolder() {
    const char *state = std::getenv("XDG_STATE_HOME");
    if (state && state[0] == '/')
        return std::string(state) + "/kest4-edit";
    const char *home = std::getenv("HOME");
    if (home && home[0] == '/')
        return std::string(home) + "/.local/state/kest4-edit";
    return {};
}

std::string fallbackRecoveryPathFor(const std::string &setPath) {
    const std::string folder = recoveryFolder();
    if (folder.empty() || setPath.empty())
        return {};
    std::error_code error;
    const std::string absolute =
        std::filesystem::absolute(std::filesystem::path(setPath), error).lexically_normal();
    // FNV-1a: the same name for the same path in every build.
    std::uint64_t hash = 0xcbf29ce484222325;
    for (const char c : error ? setPath : absolute)
        hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3;
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    for (int i = 0; i < 16; ++i, hash >>= 4)
        hex.push_back(kHex[hash & 0xF]);
    const std::size_t slash = setPath.rfind('/') + 1;
    return folder + "/" + setPath.substr(slash, 128) + "-" + hex + ".kest4-recover";
}

bool makeRecoveryFolder() {
    const std::string folder = recoveryFolder();
    if (folder.empty())
        return false;
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(folder).parent_path(), error);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st {};
    return ::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
}

SaveResult writeRecoveryFile(const std::string &path, std::string_view text) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid()))
        return failed("Another user's file, or something other than a file, stands at " + path +
                      ".");
    SaveOptions options;
    options.followLinks = false;
    options.mode = 0600;
    options.replaceOnly = true;
    return saveFile(path, text, options);
}

std::optional<std::string> readRecoveryFile(const std::string &path) {
    if (path.empty())
        return std::nullopt;
    FileDescriptor fd(
        ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat st {};
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) ||
        st.st_uid != ::geteuid())
        return std::nullopt;
    std::string text;
    if (readAll(fd.get(), text) != 0)
        return std::nullopt;
    return text;
}

void removeRecoveryFile(const std::string &path) {
    struct stat st {};
    if (!path.empty() && ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        st.st_uid == ::geteuid())
        ::unlink(path.c_str());
}

SaveResult writeRecovery(const std::string &setPath, std::string_view text, std::string *where) {
    std::string path = recoveryPathFor(setPath);
    SaveResult result = writeRecoveryFile(path, text);
    if (!result.saved) {
        // Not beside the set: in the user's own folder, and not left stale.
        const std::string fallback = fallbackRecoveryPathFor(setPath);
        if (!fallback.empty() && makeRecoveryFolder()) {
            SaveResult there = writeRecoveryFile(fallback, text);
            if (there.saved) {
                result = there;
                path = fallback;
            }
        }
    } else {
        removeRecoveryFile(fallbackRecoveryPathFor(setPath));
    }
    if (where)
        *where = result.saved ? path : std::string();
    return result;
}

std::optional<std::string> readRecovery(const std::string &setPath) {
    if (std::optional<std::string> beside = readRecoveryFile(recoveryPathFor(setPath)))
        return beside;
    return readRecoveryFile(fallbackRecoveryPathFor(setPath));
}

void removeRecovery(const std::string &setPath) {
    removeRecoveryFile(recoveryPathFor(setPath));
    removeRecoveryFile(fallbackRecoveryPathFor(setPath));
}

std::string newUntitledRecoveryPath() {
    const std::string folder = recoveryFolder();
    if (folder.empty())
        return {};
    const std::time_t now = std::time(nullptr);
    char stamp[32] = {};
    struct tm local {};
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", ::localtime_r(&now, &local));
    return folder + "/untitled-" + stamp + "-" + std::to_string(::getpid()) + ".kest4-recover";
}

std::vector<std::string> untitledRecoveries() {
    std::vector<std::pair<std::int64_t, std::string>> found;
    const std::string folder = recoveryFolder();
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        struct stat st {};
        if (!name.starts_with("untitled-") || !name.ends_with(".kest4-recover") ||
            ::lstat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
            st.st_uid != ::geteuid())
            continue;
        found.emplace_back(nanoseconds(st.st_mtim), it->path().string());
    }
    std::sort(found.begin(), found.end(), std::greater<>());
    std::vector<std::string> paths;
    for (auto &[time, path] : found)
        paths.push_back(std::move(path));
    return paths;
}

} // namespace kest4
