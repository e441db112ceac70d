// Saving a set: through a new file and a rename where that keeps everything
// the old file was, in place (with the old bytes held) where it would not.
#include "SafeSave.h"

#include "FileIo.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kest4 {

using namespace fileio;

namespace {

constexpr std::string_view kFolderInPlace = "A folder stands where the file should be.";
constexpr std::string_view kNotAFile =
    "Something other than a file (a device, a pipe, a socket) stands where the file should be.";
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

std::string absoluteName(const std::string &path) {
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(std::filesystem::path(path), error);
    return error ? std::string() : absolute.lexically_normal().string();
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
                      O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, createMode);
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

} // namespace kest4
