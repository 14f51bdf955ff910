// Writes a generated export to standard output: velkor-gen-export GC|NC|GPX RECORDS [SEED]
// (GPX: the GC export's caches as a pocket query's GPX).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/export_generator.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fputs("usage: velkor-gen-export GC|NC|GPX RECORDS [SEED]\n", stderr);
        return 2;
    }
    const bool gpx = std::string(argv[1]) == "GPX";
    std::string text =
        velkor::bench::GenerateExport(gpx ? "GC" : argv[1], std::strtoull(argv[2], nullptr, 10),
                                      argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 2026);
    if (gpx) text = velkor::bench::GpxOfExport(text);
    return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() ? 0 : 1;
}
