// The floor of a load that keeps the text: reads a file into one fresh buffer
// of its size, allocated as the phrase list allocates its own (never
// zero-filled, huge pages asked for), keeps it, and exits. bench_readkeep FILE
#include "ByteBuffer.h"

#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int main(int argc, char **argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_readkeep FILE\n");
        return 2;
    }
    const int fd = ::open(argv[1], O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    // The same pieces as the load reads (1 MiB), straight into the buffer.
    constexpr std::size_t kChunk = 1 << 20;
    kest4::ByteBuffer kept;
    kept.reserve(static_cast<std::size_t>(st.st_size) + kChunk);
    for (;;) {
        const ssize_t got = ::read(fd, kept.spaceFor(kChunk), kChunk);
        if (got <= 0)
            break;
        kept.setSize(kept.size() + static_cast<std::size_t>(got));
    }
    ::close(fd);
    // Kept to the end: one byte of it decides the exit status.
    return kept.size() > 0 && kept.data()[kept.size() - 1] == '\0' ? 3 : 0;
}
