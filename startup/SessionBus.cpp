/*
 * Picks the session bus address at start: a given address is kept, the runtime folder's bus socket
 * becomes an escaped unix:path address if the user owns it, and otherwise the no-bus address is
 * used.
 */
#include "SessionBus.h"

#include <sys/stat.h>
#include <unistd.h>

namespace kest4 {

std::string escapeBusAddressValue(const std::string &value) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                           (byte >= '0' && byte <= '9') || byte == '-' || byte == '_' ||
                           byte == '/' || byte == '.' || byte == '\\' || byte == '*';
        if (plain) {
            out += c;
        } else {
            out += '%';
            // High nibble then low, in lowercase: a space (0x20) becomes %20, and byte 0xE9
            // becomes %e9.
            out += hex[byte >> 4];
            out += hex[byte & 0xf];
        }
    }
    return out;
}

std::optional<std::string> sessionBusAddress(const char *givenAddress, const char *runtimeDir) {
    if (givenAddress && *givenAddress)
        return std::nullopt;
    if (runtimeDir && *runtimeDir) {
        const std::string socket = std::string(runtimeDir) + "/bus";
        struct stat info {};
        // A missing path, a file that is no socket, or another user's socket falls through to
        // kNoSessionBus.
        if (::stat(socket.c_str(), &info) == 0 && S_ISSOCK(info.st_mode) &&
            info.st_uid == ::getuid())
            return "unix:path=" + escapeBusAddressValue(socket);
    }
    return std::string(kNoSessionBus);
}

} // namespace kest4
