#pragma once

// The realistic mix of a phrase file the measurements use: CR LF and LF
// breaks, comments, blank lines, phrases of 4 to 15 words and a few long
// lines, from a fixed seed.

#include <cstddef>
#include <random>
#include <string>

inline std::string mixText(std::size_t bytes) {
    std::mt19937_64 random(4);
    std::string buffer;
    static const char *words[] = {"the",  "dog",  "wagged", "its", "tail", "their", "books",
                                  "were", "left", "on",     "a",   "bus",  "fewer", "people",
                                  "came", "she",  "and",    "I",   "went", "to",    "concert"};
    buffer.reserve(bytes + 8192);
    for (std::size_t line = 0; buffer.size() < bytes; ++line) {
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
    return buffer;
}
