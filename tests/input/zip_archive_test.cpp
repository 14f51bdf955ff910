// An archive's files inflated ahead on another thread give the reader the
// same pieces, in the same order, with the same refusals at the same place
// as inflated on the reader's own thread, and stopping midway ends both.
#include "input/zip_archive.h"

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "input/xml_parser.h"
#include "tests/input/zip_builder.h"

namespace velkor {
namespace {

using testing_zip::Archive;
using testing_zip::Entry;

Entry Deflated(std::string name, std::string data, std::size_t cut = 0) {
    Entry entry(std::move(name), std::move(data));
    entry.deflated = true;
    entry.cut = cut;
    return entry;
}

// Bytes that do not compress: deflate keeps them in stored blocks, so the
// data runs over many of the pieces it is read in.
std::string Noise(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    return bytes;
}

// Text that compresses well: few pieces read, many inflated.
std::string Text(std::size_t size) {
    std::string text;
    for (std::size_t i = 0; text.size() < size; ++i) text += "<wpt lat=\"48." + std::to_string(i) + "\"/>\n";
    text.resize(size);
    return text;
}

// The archive's bytes, failing to be read from a place on.
class FailingFrom : public RandomAccessBytes {
public:
    FailingFrom(std::string_view bytes, std::uint64_t from) : bytes_(bytes), from_(from) {}
    std::uint64_t Size() const override { return bytes_.Size(); }
    std::size_t ReadAt(std::uint64_t offset, char* buffer, std::size_t size) const override {
        if (offset + size > from_) throw std::runtime_error("unreadable");
        return bytes_.ReadAt(offset, buffer, size);
    }

private:
    MemoryBytes bytes_;
    std::uint64_t from_;
};

// What the reader was given and how the reading ended, as text. The reader
// refuses the text (as a GPX reader would) at its piece number refuseAt, or
// throws something else at stopAt. It dawdles over each file's first piece,
// so that the inflation ahead fills all its room (or fails) meanwhile.
std::string Read(const RandomAccessBytes& archive, bool ahead, std::size_t refuseAt = SIZE_MAX,
                 std::size_t stopAt = SIZE_MAX) {
    std::string log;
    std::size_t pieces = 0;
    bool first = false;
    try {
        ReadZipGpx(archive,
                   {[&](std::string_view name) {
                        log += "begin " + std::string(name) + "\n";
                        first = true;
                    },
                    [&](std::string_view bytes) {
                        log += std::to_string(bytes.size()) + " " +
                               std::to_string(std::hash<std::string_view>{}(bytes)) + "\n";
                        if (std::exchange(first, false))
                            std::this_thread::sleep_for(std::chrono::milliseconds(10));
                        if (pieces == refuseAt) throw XmlRefusal{1, 2, "refused"};
                        if (pieces == stopAt) throw std::length_error("stopped");
                        ++pieces;
                    },
                    [&] { log += "end\n"; }},
                   ahead);
        log += "read";
    } catch (const ZipRefusal& refusal) {
        log += "refused " + std::to_string(static_cast<int>(refusal.reason)) + " " + refusal.entry;
    } catch (const XmlRefusal& refusal) {
        log += "not GPX " + refusal.reason;
    } catch (const std::exception& failure) {
        log += std::string("failed ") + failure.what();
    }
    return log;
}

TEST(ZipInflateAheadTest, GivesWhatInflatingHereGives) {
    const std::string noise = Noise(700'000, 1);
    // Files whose sizes end at, before and after the borders of the pieces
    // read (64 KiB) and inflated (64 KiB), stored ones between them.
    std::vector<Entry> borders;
    for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{65535}, std::size_t{65536},
                                   std::size_t{65537}, std::size_t{9 * 65536 + 3}}) {
        borders.push_back(Deflated("t" + std::to_string(size) + ".gpx", Text(size)));
        borders.push_back(Deflated("n" + std::to_string(size) + ".gpx", noise.substr(0, size)));
    }
    borders.emplace_back("stored.gpx", Text(200'000));
    std::string flipped = Archive({Deflated("a.gpx", Text(2'000'000)), Deflated("b.gpx", noise)});
    // A byte of b.gpx's stored blocks: only its checksum tells, at its end.
    flipped[flipped.size() - 300'000] ^= 1;
    const struct {
        const char* what;
        std::string archive;
    } cases[] = {
        {"files ending at every border", Archive(borders)},
        {"a stream cut short in its fifth piece",
         Archive({Deflated("a.gpx", Text(100'000)), Deflated("b.gpx", noise.substr(0, 300'000), 10)})},
        {"a damaged file after a sound one", flipped},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const MemoryBytes archive(c.archive);
        const std::string here = Read(archive, false);
        EXPECT_EQ(Read(archive, true), here);
        // The reader refuses the text in the second piece, in the ninth
        // (beyond all that is inflated ahead), or stops.
        for (const std::size_t at : {std::size_t{1}, std::size_t{8}, std::size_t{40}}) {
            EXPECT_EQ(Read(archive, true, at), Read(archive, false, at)) << at;
            EXPECT_EQ(Read(archive, true, SIZE_MAX, at), Read(archive, false, SIZE_MAX, at)) << at;
        }
        // The archive cannot be read on from its middle.
        const FailingFrom failing(c.archive, c.archive.size() / 2);
        EXPECT_EQ(Read(failing, true), Read(failing, false));
    }
    // The cases end as they should, so that the comparisons above compare something.
    EXPECT_TRUE(Read(MemoryBytes(cases[0].archive), true).ends_with("end\nread"));
    EXPECT_TRUE(Read(MemoryBytes(cases[1].archive), true).ends_with("refused 0 b.gpx"));
    EXPECT_TRUE(Read(MemoryBytes(cases[2].archive), true).ends_with("refused 0 b.gpx"));
    EXPECT_TRUE(Read(MemoryBytes(cases[2].archive), true, 1).ends_with("not GPX refused"));
    EXPECT_TRUE(Read(MemoryBytes(cases[2].archive), true, 40).ends_with("refused 0 b.gpx"));
    EXPECT_TRUE(Read(MemoryBytes(cases[0].archive), true, SIZE_MAX, 8).ends_with("failed stopped"));
}

}  // namespace
}  // namespace velkor
