// Writes a generated export to standard output: velkor-gen-export GC|NC RECORDS [SEED]
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/export_generator.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fputs("usage: velkor-gen-export GC|NC RECORDS [SEED]\n", stderr);
        return 2;
    }
    const std::string text = velkor::bench::GenerateExport(
        argv[1], std::strtoull(argv[2], nullptr, 10), argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 2026);
    return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() ? 0 : 1;
}
