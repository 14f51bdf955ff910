#pragma once

#include <cstdio>
#include <cstdlib>

// A property that must hold for every input; a violation is a crash that
// libFuzzer reports with its input.
#define FUZZ_CHECK(condition)                                                                       \
    do {                                                                                            \
        if (!(condition)) {                                                                         \
            std::fprintf(stderr, "%s:%d: property violated: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                           \
        }                                                                                           \
    } while (0)
