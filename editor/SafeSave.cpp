// Saving through a new file and a rename: the old file stays whole until
// the new one is complete and on the disk, and the rename swaps them at once.
#include "SafeSave.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kest4 {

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

SaveResult failed(std::string reason) {
    return {false, std::move(reason), std::nullopt};
}

FileStamp stampFrom(const struct stat &st) {
    FileStamp stamp;
    stamp.device = static_cast<std::uint64_t>(st.st_dev);
    stamp.inode = static_cast<std::uint64_t>(st.st_ino);
    stamp.size = static_cast<std::uint64_t>(st.st_size);
    stamp.modifiedNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 +
                       static_cast<std::int64_t>(st.st_mtim.tv_nsec);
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
    std::string out = "." + std::string(name.substr(0, 64)) + ".kest4-";
    std::uint64_t bits = random();
    for (int i = 0; i < 12; ++i, bits >>= 4)
        out.push_back(kHex[bits & 0xF]);
    return out;
}

} // namespace

std::optional<FileStamp> stampOf(const std::string &path) {
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    return stampFrom(st);
}

SaveResult saveFile(const std::string &path, std::string_view bytes, const WriteBytes &writeBytes) {
    if (path.empty())
        return failed("No file name was given.");
    const Place place = followLinks(path);
    if (place.error != 0)
        return failed(reasonFor(place.error, Step::File));
    if (place.name.empty() || place.name == "." || place.name == "..")
        return failed(std::string(kFolderInPlace));

    // Everything below works in the folder as opened now, by names within
    // it, so the folder cannot change under the save.
    FileDescriptor folder(::open(place.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0)
        return failed(reasonFor(errno, Step::Folder));
    const char *name = place.name.c_str();
    struct stat old {};
    bool exists = false;
    if (::fstatat(folder.get(), name, &old, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISDIR(old.st_mode))
            return failed(std::string(kFolderInPlace));
        if (!S_ISREG(old.st_mode))
            return failed(std::string(kNotAFile));
        exists = true;
        // The rename could replace a file we may not write, in a folder we
        // may: a file kept from changes stays so.
        if (::faccessat(folder.get(), name, W_OK, AT_EACCESS) != 0)
            return failed(reasonFor(errno, Step::File));
    } else if (errno != ENOENT) {
        return failed(reasonFor(errno, Step::File));
    }

    const mode_t createMode = exists ? (old.st_mode & 0777) : 0666;
    int fd = -1;
    std::string newName;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        newName = newFileName(place.name);
        fd = ::openat(folder.get(), newName.c_str(),
                      O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, createMode);
        if (fd < 0 && errno != EEXIST)
            return failed(reasonFor(errno, Step::Folder));
    }
    if (fd < 0)
        return failed(reasonFor(EEXIST, Step::Folder));
    NewFile file(folder.get(), newName, fd);

    std::size_t done = 0;
    while (done < bytes.size()) {
        const std::size_t want = std::min<std::size_t>(bytes.size() - done, std::size_t{1} << 30);
        const std::ptrdiff_t wrote = writeBytes ? writeBytes(fd, bytes.data() + done, want)
                                                : ::write(fd, bytes.data() + done, want);
        if (wrote < 0) {
            if (errno == EINTR)
                continue;
            return failed(reasonFor(errno, Step::Write));
        }
        if (wrote == 0)
            return failed(reasonFor(EIO, Step::Write));
        done += static_cast<std::size_t>(wrote);
    }

    if (exists) {
        // The old file's owner and group where we may set them, else its
        // group, then its permission bits (a change of owner clears
        // set-user-ID). A file system without them (a FAT stick) refuses:
        // the mode the file was created with is the nearest it holds.
        int ignored = 0;
        if ((old.st_uid != ::geteuid() || old.st_gid != ::getegid()) &&
            ::fchown(fd, old.st_uid, old.st_gid) != 0)
            ignored = ::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
        ignored = ::fchmod(fd, old.st_mode & 07777);
        static_cast<void>(ignored);
    }
    if (::fsync(fd) != 0)
        return failed(reasonFor(errno, Step::Write));
    struct stat written {};
    if (::fstat(fd, &written) != 0)
        return failed(reasonFor(errno, Step::Write));
    if (const int error = file.close(); error != 0)
        return failed(reasonFor(error, Step::Write));
    if (::renameat(folder.get(), newName.c_str(), folder.get(), name) != 0)
        return failed(reasonFor(errno, Step::Folder));
    file.keep();

    // The rename is on the disk only once the folder is. Where it is not
    // (an I/O error), the text is in the file but may be lost in a crash: the
    // caller keeps it unsaved, and saving again is harmless.
    if (::fsync(folder.get()) != 0 && errno != EINVAL && errno != EROFS)
        return failed("The text is in the file, but may not be on the disk yet: " +
                      reasonFor(errno, Step::Write));
    return {true, {}, stampFrom(written)};
}

} // namespace kest4
