// Writes a phrase file for the measurements:
//   bench_genfile FILE MEGABYTES      a realistic mix: CR LF and LF breaks,
//                                     comments, blank lines, a few long lines
//   bench_genfile FILE --lines N      N short phrase lines, half right, half wrong
#include "MixText.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

int main(int argc, char **argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_genfile FILE MEGABYTES | FILE --lines N\n");
        return 2;
    }
    std::FILE *out = std::fopen(argv[1], "wb");
    if (!out) {
        std::perror(argv[1]);
        return 1;
    }
    std::string buffer;
    if (std::strcmp(argv[2], "--lines") == 0 && argc > 3) {
        const long n = std::atol(argv[3]);
        for (long i = 0; i < n; ++i)
            buffer += (i % 2 ? "rright phrase " : "wwrong phrase ") + std::to_string(i) + "|why\n";
    } else {
        buffer = mixText(std::strtoull(argv[2], nullptr, 10) << 20);
    }
    const bool ok = std::fwrite(buffer.data(), 1, buffer.size(), out) == buffer.size();
    return std::fclose(out) == 0 && ok ? 0 : 1;
}
