#include "Checker.h"

#include <iostream>

int main(int argc, char **argv) {
    std::ios::sync_with_stdio(false);
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const int code = kest4::runChecker(arguments, std::cout, std::cerr);
    std::cout.flush();
    return code;
}
