// GPX against the export of the same caches, and against GPSBabel reading the
// same GPX, all measured in the same run, taking turns.
// Usage: velkor-gpx-compare VELKOR_CONVERT CACHES...
#include <unistd.h>

#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/export_generator.h"
#include "bench/program_runs.h"

namespace {

using namespace velkor::bench;

// Replaces a file already there, and binary mode keeps the bytes as they are.
void Write(const std::string& path, const std::string& text) {
    FILE* file = std::fopen(path.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
}

// A file that cannot be examined counts as 0 bytes, so the report prints 0.0 MB for it and goes
// on.
double FileSize(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? static_cast<double>(info.st_size) : 0;
}

// Asks the shell, whose "command -v" exits with 0 when it finds the program. The name goes into
// the command unquoted, so it must be a plain program name.
bool HasProgram(const char* name) {
    const std::string command = std::string("command -v ") + name + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// The GPX in a zip archive, deflated, as a pocket query comes.
void WriteZip(const std::string& path, const std::string& name, const std::string& gpx) {
    // The calls must keep this order: open the archive, open an entry, write its data, close the
    // entry, close the archive. Closing the archive writes the directory by which readers find the
    // entry.
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    zip_fileinfo info{};
    zipOpenNewFileInZip64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6, 1);
    // Written in pieces of 1 MiB because the length parameter is only an unsigned int. A GPX of
    // 2,500,000 bytes goes in as 1,048,576, 1,048,576 and 402,848 bytes.
    for (std::size_t at = 0; at < gpx.size(); at += 1 << 20) {
        const std::size_t size = std::min<std::size_t>(1 << 20, gpx.size() - at);
        zipWriteInFileInZip(zip, gpx.data() + at, static_cast<unsigned>(size));
    }
    zipCloseFileInZip(zip);
    zipClose(zip, nullptr);
}

// Writes the same caches as export, GPX and zip, checks that they convert to the same bytes, then
// times the programs in rounds and prints the medians of the per-round ratios. The checks run
// before the timing and are not part of it.
void Compare(const std::string& tool, std::size_t caches, const std::string& folder) {
    const std::string inputPath = folder + "/GC_caches.db", gpxPath = folder + "/caches.gpx";
    const std::string zipPath = folder + "/pocket_query.zip";
    std::size_t exportSize = 0, gpxSize = 0;
    {
        // Both texts live only in this block. They are freed before the programs run, and just
        // their sizes are kept for the report.
        const std::string exportText = GenerateExport("GC", caches);
        const std::string gpx = GpxOfExport(exportText);
        exportSize = exportText.size();
        gpxSize = gpx.size();
        Write(inputPath, exportText);
        Write(gpxPath, gpx);
        WriteZip(zipPath, "caches.gpx", gpx);
    }
    // The same caches give the same bytes.
    const std::string fromExport = folder + "/export.asc", fromGpx = folder + "/gpx.asc";
    RunPiped({tool, "-q", "-o", fromExport, inputPath}, "/dev/null", "/dev/null");
    RunPiped({tool, "-q", "-o", fromGpx, gpxPath}, "/dev/null", "/dev/null");
    const std::string fromGpxOne = folder + "/gpx1.asc";
    // The GPX once more on one job, so that the comparison also shows whether the number of jobs
    // changes the output.
    RunPiped({tool, "-q", "--jobs", "1", "-o", fromGpxOne, gpxPath}, "/dev/null", "/dev/null");
    // Two comparisons cover all three files: if the first equals the second and the second the
    // third, all are equal.
    const bool same = FileText(fromExport) == FileText(fromGpx) && FileText(fromGpx) == FileText(fromGpxOne);
    const std::string fromZip = folder + "/zip.asc";
    RunPiped({tool, "-q", "-o", fromZip, zipPath}, "/dev/null", "/dev/null");
    const bool sameFromZip = FileText(fromExport) == FileText(fromZip);

    const bool babel = HasProgram("gpsbabel");
    // GPSBabel is slow: one round of it on a large file.
    const int runs = caches <= 10000 ? 15 : 3;
    std::vector<Measure> exports, gpxs, gpxOnes, zips, zipOnes, babels;
    std::vector<double> exportRatios, babelRatios, coreRatios, zipRatios, zipOneRatios, zipAheadRatios;
    // Each round runs every variant once, and the ratios are taken within the round, so a slow
    // spell of the machine tends to fall on both sides of a ratio.
    for (int i = 0; i < runs; ++i) {
        exports.push_back(RunOnce({tool, "-q", "--jobs", "1", inputPath}));
        // Five threads: the GPX is cut into pieces parsed at once.
        gpxs.push_back(RunOnce({tool, "-q", "--jobs", "5", gpxPath}));
        // Above 1 means the GPX took longer: 0.30 s against 0.12 s for the export gives 2.5.
        exportRatios.push_back(gpxs.back().seconds / exports.back().seconds);
        gpxOnes.push_back(RunOnce({tool, "-q", "--jobs", "1", gpxPath}));
        // Here the run on one job is on top, so the ratio is a speedup: 2.0 s on one job and 0.5 s
        // on five give 4.
        coreRatios.push_back(gpxOnes.back().seconds / gpxs.back().seconds);
        zips.push_back(RunOnce({tool, "-q", "--jobs", "5", zipPath}));
        zipRatios.push_back(zips.back().seconds / gpxs.back().seconds);
        // One job: inflated in turn with the parsing, not ahead.
        zipOnes.push_back(RunOnce({tool, "-q", "--jobs", "1", zipPath}));
        zipOneRatios.push_back(zips.back().seconds / gpxOnes.back().seconds);
        zipAheadRatios.push_back(zipOnes.back().seconds / zips.back().seconds);
        // Above 100,000 caches GPSBabel runs in the first round only, and its median is then that
        // single ratio. The first round always includes it when it is installed, so its summary
        // has at least one run.
        if (babel && (caches <= 100000 || i == 0)) {
            babels.push_back(
                RunOnce({"gpsbabel", "-i", "gpx", "-f", gpxPath, "-o", "tomtom_asc", "-F", "/dev/null"}));
            babelRatios.push_back(babels.back().seconds / gpxs.back().seconds);
        }
    }
    const Measure exportRun = Summary(exports), gpxRun = Summary(gpxs);
    // File sizes are printed in millions of bytes, but peak memory in units of 1024 KiB, so 20,480
    // KiB shows as 20.0.
    std::printf("%zu caches: export %.1f MB, GPX %.1f MB; the same output bytes: %s\n", caches,
                exportSize / 1e6, gpxSize / 1e6, same ? "yes" : "NO");
    std::printf("  velkor-convert, export        %7.3f s   peak memory %6.1f MB\n", exportRun.seconds,
                exportRun.peakKiB / 1024.0);
    std::printf("  velkor-convert, GPX, 5 jobs   %7.3f s   peak memory %6.1f MB\n", gpxRun.seconds,
                gpxRun.peakKiB / 1024.0);
    const Measure gpxOne = Summary(gpxOnes);
    std::printf("  velkor-convert, GPX, 1 job    %7.3f s   peak memory %6.1f MB; 5 jobs %.2fx as fast\n",
                gpxOne.seconds, gpxOne.peakKiB / 1024.0, Median(coreRatios));
    const Measure zipRun = Summary(zips);
    std::printf(
        "  velkor-convert, zip (%.1f MB)  %7.3f s   peak memory %6.1f MB (read with seeks; aim: under 16 MB);"
        " the same output bytes: %s\n",
        FileSize(zipPath) / 1e6, zipRun.seconds, zipRun.peakKiB / 1024.0, sameFromZip ? "yes" : "NO");
    // The aims are only printed beside the figures. Missing one does not change the exit status.
    std::printf("  the zip takes %.2fx its GPX's time (aim: at most 1.1x)\n", Median(zipRatios));
    // The zip's GPX is parsed in one piece: against the GPX read so, the
    // inflation's own cost shows.
    std::printf(
        "  the zip on 5 jobs takes %.2fx the time of its GPX on 1 job; inflated ahead it is %.2fx as fast as "
        "on 1 job (%.3f s)\n",
        Median(zipOneRatios), Median(zipAheadRatios), Summary(zipOnes).seconds);
    if (babel) {
        const Measure babelRun = Summary(babels);
        std::printf("  gpsbabel -i gpx -o tomtom_asc %7.3f s   peak memory %6.1f MB\n", babelRun.seconds,
                    babelRun.peakKiB / 1024.0);
    }
    std::printf("  GPX takes %.2fx the export's time (median of per-round ratios; aim: within 3x)\n",
                Median(exportRatios));
    // The GPX of the same caches is many times the export's bytes: the rate
    // per megabyte tells the readers apart from the sizes of the files.
    std::printf("  read at %.0f MB/s from the export, %.0f MB/s from the GPX\n",
                exportSize / 1e6 / exportRun.seconds, gpxSize / 1e6 / gpxRun.seconds);
    if (babel) {
        std::printf(
            "  velkor-convert reads the GPX on 5 jobs %.1fx as fast as GPSBabel (aim: at least 20x)\n",
            Median(babelRatios));
    } else {
        std::printf("  (gpsbabel is not installed: no comparison with it)\n");
    }
    // Removed for each number of caches, so the next can use the same names and main finds the
    // folder empty.
    for (const std::string& path : {inputPath, gpxPath, zipPath, fromExport, fromGpx, fromGpxOne, fromZip})
        unlink(path.c_str());
    // Only differing output makes the program fail, whatever the timings. The exit comes after the
    // report and the removal of the files, and the remaining numbers of caches are not run.
    if (!same || !sameFromZip) std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fputs("usage: velkor-gpx-compare VELKOR_CONVERT CACHES...\n", stderr);
        return 2;
    }
    // An array and not a pointer to a literal, because mkdtemp writes the name it chose over the
    // six X's.
    char folder[] = "/tmp/velkor-gpx-bench-XXXXXX";
    if (!mkdtemp(folder)) return 1;
    // The numbers of caches are taken one after another, each with its own files and report. An
    // argument that does not start with a number is read as 0.
    for (int i = 2; i < argc; ++i) Compare(argv[1], std::strtoull(argv[i], nullptr, 10), folder);
    // Removes only an empty folder, so it depends on Compare having deleted every file it made.
    rmdir(folder);
    return 0;
}
