// Recovery files: unsaved text kept beside its set, or in the user's own
// state folder, readable by the user alone.

#include "Recovery.h"

#include "FileIo.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kest4 {

using namespace fileio;

// The name part starts after the last slash. Where there is none, rfind gives npos, and npos + 1
// wraps to 0.
std::string recoveryPathFor(const std::string &setPath) {
    const std::size_t name = setPath.rfind('/') + 1; // 0 where there is no slash
    // For example, "sets/quiz.k4" gives "sets/.quiz.k4.kest4-recover", and "quiz" gives
    // ".quiz.kest4-recover".
    return setPath.substr(0, name) + "." + setPath.substr(name) + ".kest4-recover";
}

std::string recoveryFolder() {
    const char *state = std::getenv("XDG_STATE_HOME");
    // XDG_STATE_HOME is used only when it is absolute. An unset, empty or relative value falls
    // through to HOME.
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
    const std::string absolute = absoluteName(setPath);
    // FNV-1a: the same name for the same path in every build.
    std::uint64_t hash = 0xcbf29ce484222325;
    // absoluteName gives an empty string when it fails, and then the path as given is hashed
    // instead. A relative and an absolute spelling of one set then name different files.
    for (const char c : absolute.empty() ? setPath : absolute)
        hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3;
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    // Sixteen hex digits, lowest nibble first, cover all 64 bits of the hash.
    for (int i = 0; i < 16; ++i, hash >>= 4)
        hex.push_back(kHex[hash & 0xF]);
    const std::size_t slash = setPath.rfind('/') + 1;
    // The set's own name is cut to 128 characters, which keeps the whole name short. slash is 0
    // when the path has no slash.
    return folder + "/" + setPath.substr(slash, 128) + "-" + hex + ".kest4-recover";
}

bool makeRecoveryFolder() {
    const std::string folder = recoveryFolder();
    if (folder.empty())
        return false;
    std::error_code error;
    // Failure to make the parent folders is ignored here. mkdir below reports whether the last
    // folder can be made.
    std::filesystem::create_directories(std::filesystem::path(folder).parent_path(), error);
    // Only the last folder is made 0700. EEXIST is accepted, so lstat then checks that what stands
    // there is a real folder, not a link, and that the effective user owns it.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st {};
    return ::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
}

SaveResult writeRecoveryFile(const std::string &path, std::string_view text) {
    struct stat st {};
    // An absent path passes this check. An existing entry must be a regular file of ours before it
    // may be replaced.
    if (::lstat(path.c_str(), &st) == 0 && (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid()))
        return failed("Another user's file, or something other than a file, stands at " + path +
                      ".");
    SaveOptions options;
    options.followLinks = false;
    options.mode = 0600;
    // With replaceOnly, saveFile fails where it would otherwise write the file in place.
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
                // When the fallback also fails, result keeps the failure from beside the set.
                result = there;
                path = fallback;
            }
        }
    } else {
        // A successful write beside the set removes any copy in the recovery folder, so only one
        // copy remains.
        removeRecoveryFile(fallbackRecoveryPathFor(setPath));
    }
    if (where)
        *where = result.saved ? path : std::string();
    return result;
}

std::optional<std::string> readRecovery(const std::string &setPath) {
    // The file beside the set wins over the one in the recovery folder.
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
    // For example, "untitled-20240102-030405-4711.kest4-recover": local time to the second, then
    // the process id.
    return folder + "/untitled-" + stamp + "-" + std::to_string(::getpid()) + ".kest4-recover";
}

std::vector<std::string> untitledRecoveries() {
    std::vector<std::pair<std::int64_t, std::string>> found;
    const std::string folder = recoveryFolder();
    std::error_code error;
    // An empty or missing folder sets error and yields nothing. A read error while iterating ends
    // the scan with what was found so far.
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
    // Pairs sort by modification time in nanoseconds, newest first; equal times fall back to the
    // path in descending order.
    std::sort(found.begin(), found.end(), std::greater<>());
    std::vector<std::string> paths;
    for (auto &[time, path] : found)
        paths.push_back(std::move(path));
    return paths;
}

} // namespace kest4
