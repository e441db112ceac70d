#include "SetFile.h"

#include "PhraseFile.h"

#include <QObject>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kest4 {

namespace {

// The largest file the editor opens. The drill reads up to 1 GiB, but an
// editing area holding that much needs many gigabytes and minutes to fill
// (measured: 64 MiB opens in about 10 s with 1 GB of memory; 1 GiB had not
// opened after 4 minutes and 16 GB). No set a teacher writes comes near.
constexpr std::uint64_t kMaxEditedFileBytes = std::uint64_t{64} << 20;

QString tooLargeToEdit() {
    return QObject::tr("It is larger than %1 MiB (%2 bytes), the largest set the editor opens. "
                       "KEST4 and kest4-check read question files of up to %3 GiB.")
        .arg(kMaxEditedFileBytes >> 20)
        .arg(kMaxEditedFileBytes)
        .arg(kMaxPhraseFileBytes >> 30);
}

} // namespace

QString fromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString nameOf(const std::string &path) {
    return path.empty() ? QObject::tr("Untitled") : fromUtf8(displayName(path));
}

bool readSetFile(const std::string &path, std::string &bytes, QString &why) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        why = fromUtf8(std::strerror(errno));
        return false;
    }
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0;
    if (ok && !S_ISREG(st.st_mode)) {
        why = QObject::tr("It is not a regular file.");
        ok = false;
    } else if (ok && static_cast<std::uint64_t>(st.st_size) > kMaxEditedFileBytes) {
        why = tooLargeToEdit();
        ok = false;
    }
    if (ok) {
        bytes.clear();
        bytes.reserve(static_cast<std::size_t>(st.st_size));
        char buffer[1 << 16];
        for (;;) {
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0) {
                why = fromUtf8(std::strerror(errno));
                ok = false;
                break;
            }
            if (got == 0)
                break;
            bytes.append(buffer, static_cast<std::size_t>(got));
            if (bytes.size() > kMaxEditedFileBytes) {
                why = tooLargeToEdit();
                ok = false;
                break;
            }
        }
    }
    ::close(fd);
    return ok;
}

} // namespace kest4
