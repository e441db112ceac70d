// Writes a phrase file for the measurements:
//   bench_genfile FILE MEGABYTES      a realistic mix: CR LF and LF breaks,
//                                     comments, blank lines, a few long lines
//   bench_genfile FILE --lines N      N short phrase lines, half right, half wrong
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
    std::mt19937_64 random(4);
    std::string buffer;
    if (std::strcmp(argv[2], "--lines") == 0 && argc > 3) {
        const long n = std::atol(argv[3]);
        for (long i = 0; i < n; ++i)
            buffer += (i % 2 ? "rright phrase " : "wwrong phrase ") + std::to_string(i) + "|why\n";
    } else {
        const std::size_t target = std::strtoull(argv[2], nullptr, 10) << 20;
        static const char *words[] = {"the",  "dog",  "wagged", "its", "tail", "their", "books",
                                      "were", "left", "on",     "a",   "bus",  "fewer", "people",
                                      "came", "she",  "and",    "I",   "went", "to",    "concert"};
        buffer.reserve(target + 8192);
        for (std::size_t line = 0; buffer.size() < target; ++line) {
            const auto roll = random() % 100;
            if (roll < 8) {
                buffer += "; a comment about the next phrases";
            } else if (roll < 11) {
                buffer += "   ";
            } else {
                buffer += roll % 2 ? 'r' : 'w';
                const int count = 4 + static_cast<int>(random() % (roll < 12 ? 900 : 12));
                for (int w = 0; w < count; ++w) {
                    buffer += words[random() % (sizeof words / sizeof *words)];
                    buffer += ' ';
                }
                buffer += "|an explanation of the fault";
            }
            buffer += line % 3 ? "\r\n" : "\n";
        }
    }
    const bool ok = std::fwrite(buffer.data(), 1, buffer.size(), out) == buffer.size();
    return std::fclose(out) == 0 && ok ? 0 : 1;
}
