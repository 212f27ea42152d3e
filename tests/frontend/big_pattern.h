// The numbered lines that the test child's "big" writes and the runner tests
// expect back, byte for byte.
#pragma once

#include <cstdio>
#include <string>

inline std::string bigPattern(std::size_t bytes) {
    std::string s;
    s.reserve(bytes + 16);
    char line[16];
    for (unsigned i = 0; s.size() < bytes; ++i) {
        std::snprintf(line, sizeof line, "%07u\n", i);
        s += line;
    }
    s.resize(bytes);
    return s;
}
