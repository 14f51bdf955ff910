/*
 * Checks that a conversion cut into pieces and shared among worker threads gives what a single
 * sequential run gives. OneRun supplies the expected output, failures and error count, while
 * Parallel and ReadWhole send the same text through ParallelConversion and join the delivered
 * pieces again. Joining relies on pieces arriving in input order, since each numbers its lines
 * from its own start. Further tests begin texts ahead on shared threads, let a read throw partway,
 * and merge the nearest caches chosen by each piece, with ConversionRun as the reference.
 */
#include "tools/parallel_conversion.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "conversion/line_reader.h"
#include "conversion/output_text.h"

namespace velkor {
namespace {

struct Outcome {
    std::string output;
    std::vector<std::string> failures;  // "LINE: message"
    std::size_t errors = 0;
};

// The reference: LineReader cuts the text into lines and each goes straight to one runner, so line
// numbers need no correction. Finish has to follow Feed, or a last line without a break would be
// missing.
Outcome OneRun(const std::string& text) {
    Outcome outcome;
    OutputText output;
    ConversionRunner run(
        "GC.db", FilterSettings{}, [&](std::string_view line) { output.AppendLine(line); },
        [&](std::size_t line, std::string_view message) {
            outcome.failures.push_back(std::to_string(line) + ": " + std::string(message));
        });
    LineReader reader;
    const LineReader::Visit feed = [&](std::string_view line) { run.Feed(line); };
    reader.Feed(text, feed);
    reader.Finish(feed);
    outcome.output = output.Pending();
    outcome.errors = run.ErrorCount();
    return outcome;
}

Outcome Parallel(const std::string& text, unsigned jobs, std::size_t pieceSize, std::mt19937& random) {
    Outcome outcome;
    OutputText output;
    std::size_t linesBefore = 0;
    ParallelConversion run(
        "GC.db", FilterSettings{}, jobs, true,
        [&](const ParallelConversion::Piece& piece) {
            for (const auto& [line, message] : piece.failures) {
                outcome.failures.push_back(std::to_string(linesBefore + line) + ": " + message);
            }
            output.AppendLines(piece.output, piece.outputLines);
            // Raised only after this piece's failures were numbered, which need the count of the
            // pieces before it.
            linesBefore += piece.inputLines;
            outcome.errors += piece.errors;
        },
        pieceSize);
    // Fed in chunks of any size, as a pipe delivers them: small ones, or
    // the whole text at once.
    const bool whole = random() % 2;
    for (std::size_t at = 0; at < text.size();) {
        // Chunks of 1 to 50 bytes can part a CR from its LF. substr shortens the last one, so at
        // may step past the end, which also ends the loop.
        const std::size_t size = whole ? text.size() : 1 + random() % 50;
        if (!run.Feed(std::string_view(text).substr(at, size))) break;
        at += size;
    }
    run.Finish();
    // Read only after Finish, as pieces may still be delivered until then.
    outcome.output = output.Pending();
    return outcome;
}

// The same, the workers reading slices of the text where it lies.
Outcome ReadWhole(const std::string& text, unsigned jobs, std::size_t pieceSize) {
    Outcome outcome;
    OutputText output;
    std::size_t linesBefore = 0;
    std::uint64_t bytesRead = 0;
    ParallelConversion run(
        "GC.db", FilterSettings{}, jobs, true,
        [&](const ParallelConversion::Piece& piece) {
            for (const auto& [line, message] : piece.failures) {
                outcome.failures.push_back(std::to_string(linesBefore + line) + ": " + message);
            }
            output.AppendLines(piece.output, piece.outputLines);
            linesBefore += piece.inputLines;
            outcome.errors += piece.errors;
            bytesRead += piece.bytesRead;
        },
        pieceSize);
    // The MemoryBytes object is gone once this statement ends, so no worker may still be reading
    // through it when Finish is called.
    run.ReadWhole(MemoryBytes(text));
    run.Finish();
    outcome.output = output.Pending();
    // Each byte counts once (where no NUL ends the text early).
    if (text.find('\0') == std::string::npos) {
        EXPECT_EQ(bytesRead, text.size()) << jobs << " jobs, slices of " << pieceSize;
    }
    return outcome;
}

// Pieces cut anywhere a line ends must give what one run gives: the same
// output, failures at the same line numbers, the same count, and nothing
// after a NUL.
TEST(ParallelConversionTest, PiecesGiveWhatOneRunGives) {
    const std::string record = "1,T,o,1,1,49.5,8.5,Multi,Large,W";
    std::string text;
    for (int i = 0; i < 60; ++i) {
        // Each group of seven has a comment, a bad latitude, a lone CR, an empty line and three
        // good records. The lone CR is followed by CR LF, so CR CR LF must count as two line ends.
        // The appended number makes each record unique, so swapped pieces show.
        switch (i % 7) {
            case 0:
                text += "#comment\r\n";
                break;
            case 1:
                text += "1,T,o,1,1,bad,8.5,Multi,Large,W" + std::to_string(i) + "\n";
                break;
            case 2:
                text += record + std::to_string(i) + "\r";
                break;  // a lone CR ends a line too
            case 3:
                text += "\r\n";
                break;
            default:
                text += record + std::to_string(i) + "\r\n";
                break;
        }
    }
    // A fixed seed gives the same chunks on each run, so a failure can be repeated.
    std::mt19937 random(5);
    // A line longer than many pieces, too.
    const std::string longLine = "1,T,o,1,1,49,8,Multi,Large,W" + std::string(1000, 'x') + "\r\n";
    for (const std::string& input : {text, text + "1,T,o,1,1,49,8,Multi,Large,LAST",
                                     text.substr(0, 300) + '\0' + text, text + longLine + text}) {
        const Outcome expected = OneRun(input);
        // Without an error in the input, the comparisons of failures below would only compare
        // empty lists.
        ASSERT_GT(expected.errors, 0u);
        for (const unsigned jobs : {1u, 2u, 3u}) {
            // From a piece smaller than any line, where cuts must wait for a line end, to one
            // larger than the whole input.
            for (const std::size_t pieceSize : {1u, 7u, 64u, 100000u}) {
                const Outcome sliced = ReadWhole(input, jobs, pieceSize);
                EXPECT_EQ(sliced.output, expected.output) << jobs << " jobs, slices of " << pieceSize;
                EXPECT_EQ(sliced.failures, expected.failures) << jobs << " jobs, slices of " << pieceSize;
                EXPECT_EQ(sliced.errors, expected.errors) << jobs << " jobs, slices of " << pieceSize;
                // Parallel draws its chunks at random, so each combination is tried with two
                // draws.
                for (int feeding = 0; feeding < 2; ++feeding) {
                    const Outcome actual = Parallel(input, jobs, pieceSize, random);
                    EXPECT_EQ(actual.output, expected.output) << jobs << " jobs, pieces of " << pieceSize;
                    EXPECT_EQ(actual.failures, expected.failures) << jobs << " jobs, pieces of " << pieceSize;
                    EXPECT_EQ(actual.errors, expected.errors) << jobs << " jobs, pieces of " << pieceSize;
                }
            }
        }
    }
}

// Texts read one after another on shared threads, each begun ahead while
// the one before it is finished (as velkor-convert reads several files),
// give what one run of each gives.
TEST(ParallelConversionTest, TextsBegunAheadGiveWhatOneRunGives) {
    std::string large;
    for (int i = 0; large.size() < 300000; ++i) {
        large += i % 101 == 0 ? "1,T,o,1,1,bad,8.5,Multi,Large,W" : "1,T,o,1,1,49.5,8.5,Multi,Large,W";
        large += std::to_string(i) + (i % 3 ? "\r\n" : "\n");
    }
    const std::vector<std::string> texts = {large,
                                            "1,T,o,1,1,49.5,8.5,Multi,Large,ONE\r\n",
                                            "",
                                            large.substr(0, 200000) + '\0' + large,
                                            large + "1,T,o,1,1,49,8,Multi,Large,LAST",
                                            large};
    // What the threads read ahead, each text as an object of its own.
    std::vector<MemoryBytes> ahead;
    // Filled completely before any thread reads, since a growing vector would move the objects
    // away from under a reader.
    for (const std::string& text : texts) ahead.emplace_back(text);
    // Declared after ahead and before next, because destruction runs backwards: first the run
    // begun ahead, then the threads, then the bytes they read.
    ConversionWorkers workers(3);
    std::unique_ptr<ParallelConversion> next;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        std::unique_ptr<ParallelConversion> run = std::move(next);
        // The first text has no run begun for it, so one is made here.
        if (!run)
            run = std::make_unique<ParallelConversion>(workers, "GC.db", FilterSettings{}, true, nullptr);
        if (i + 1 < texts.size()) {
            // Has to be in place before ReadWhole below hands out this text's pieces. i is
            // captured by value, so the callback keeps meaning the text after this one.
            workers.WhenAllPosted([&, i] {
                next =
                    std::make_unique<ParallelConversion>(workers, "GC.db", FilterSettings{}, true, nullptr);
                next->ReadAhead(ahead[i + 1]);
            });
        }
        Outcome outcome;
        OutputText output;
        std::size_t linesBefore = 0;
        // A run begun ahead was built before this round's outcome and output existed, hence the
        // nullptr in its constructor. The receiver must be set before ReadWhole and Finish deliver
        // anything.
        run->DeliverTo([&](const ParallelConversion::Piece& piece) {
            for (const auto& [line, message] : piece.failures) {
                outcome.failures.push_back(std::to_string(linesBefore + line) + ": " + message);
            }
            output.AppendLines(piece.output, piece.outputLines);
            linesBefore += piece.inputLines;
            outcome.errors += piece.errors;
        });
        // A different MemoryBytes object over the same string than ReadAhead was given, so the run
        // cannot rely on getting the same object again.
        run->ReadWhole(MemoryBytes(texts[i]));
        run->Finish();
        // The last text sets no callback of its own. Left in place, the one from the text before
        // could begin the last text a second time.
        workers.WhenAllPosted(nullptr);
        const Outcome expected = OneRun(texts[i]);
        EXPECT_EQ(output.Pending(), expected.output) << "text " << i;
        EXPECT_EQ(outcome.failures, expected.failures) << "text " << i;
        EXPECT_EQ(outcome.errors, expected.errors) << "text " << i;
    }
    // Begun ahead and never read: dropped.
    next = std::make_unique<ParallelConversion>(workers, "GC.db", FilterSettings{}, true, nullptr);
    next->ReadAhead(ahead[0]);
    // The threads may still be busy with this text, so destroying a run has to work without
    // ReadWhole or Finish.
    next.reset();
}

}  // namespace
}  // namespace velkor

namespace velkor {
namespace {

// A file that cannot be read beyond a point.
class FailingBytes : public RandomAccessBytes {
public:
    FailingBytes(std::string text, std::uint64_t failFrom) : text_(std::move(text)), failFrom_(failFrom) {}
    std::uint64_t Size() const override { return text_.size(); }
    std::size_t ReadAt(std::uint64_t offset, char* buffer, std::size_t size) const override {
        // The end of the read counts, not its start: with a limit of 100, 10 bytes at offset 90
        // are read and 11 throw.
        if (offset + size > failFrom_) throw std::runtime_error("unreadable");
        return MemoryBytes(text_).ReadAt(offset, buffer, size);
    }

private:
    std::string text_;
    std::uint64_t failFrom_;
};

// What a worker's read throws reaches the caller, after the pieces before it.
TEST(ParallelConversionTest, AReadFailureEndsTheRunInOrder) {
    std::string text;
    for (int i = 0; i < 200; ++i) text += "1,T,o,1,1,49.5,8.5,Multi,Large,W" + std::to_string(i) + "\r\n";
    for (const unsigned jobs : {1u, 3u}) {
        std::size_t lines = 0;
        ParallelConversion run(
            "GC.db", FilterSettings{}, jobs, false,
            [&](const ParallelConversion::Piece& piece) { lines += piece.outputLines; }, 512);
        // With three jobs the exception arises in a worker's read, yet must come out of this call.
        // The run is then destroyed without Finish.
        EXPECT_THROW(run.ReadWhole(FailingBytes(text, text.size() / 2)), std::runtime_error);
        EXPECT_GT(lines, 0u);
        // The 200 lines make 7290 bytes, so reads beyond byte 3645, in the 102nd line, throw.
        // Pieces from before that point must have arrived, but less than half of the lines.
        EXPECT_LT(lines, 100u);
    }
}

// With the nearest N, each piece chooses its own and the deliverer chooses
// among them again: the same lines in the same order as one run, and the
// same count left out, however the text is cut.
TEST(ParallelConversionTest, PiecesChooseTheNearestAsOneRunDoes) {
    std::mt19937 random(35);
    std::string text;
    std::vector<std::string_view> lines;
    std::vector<std::string> records;
    for (int i = 0; i < 200; ++i) {
        // Few places, so that many caches are as near as others.
        const int north = static_cast<int>(random() % 9);
        // Nine latitudes by three longitudes make 27 places for 200 records, so at least eight
        // share one and ties have to be settled alike in both ways.
        records.push_back("1,T,o,1,1,50.0" + std::to_string(north) + ",8.00" + std::to_string(random() % 3) +
                          ",Traditional,Micro,GC" + std::to_string(i));
        text += records.back() + "\r\n";
    }
    // The views are taken once records is complete: growing the vector moves its strings, which
    // could leave earlier views dangling.
    for (const std::string& record : records) lines.push_back(record);
    for (const char* nearest : {"1", "17", "500", ""}) {
        for (const OutputOrder order : {OutputOrder::Input, OutputOrder::Distance}) {
            FilterSettings settings;
            settings.NearLatitudeText = "50";
            settings.NearLongitudeText = "8";
            settings.NearestText = nearest;
            settings.Order = order;
            // The delivery below takes lines from piece.chosen, so combinations that rank nothing
            // are passed over.
            if (!settings.Ranked()) continue;
            const RunResult expected = ConversionRun(lines, "GC.db", settings);
            std::string wanted;
            for (const std::string& line : expected.OutputLines) wanted += line + "\r\n";
            for (const unsigned jobs : {1u, 3u}) {
                for (const std::size_t pieceSize : {1u, 300u, 100000u}) {
                    NearestSelection chosen = SelectionFor(settings);
                    std::size_t leftOut = 0;
                    ParallelConversion run(
                        "GC.db", settings, jobs, false,
                        [&](ParallelConversion::Piece& piece) {
                            EXPECT_EQ(piece.outputLines, 0u);
                            // Input order lets equally distant caches reach the second selection
                            // as they would in one run. Taking lines changes the piece, which is
                            // why this callback gets it non-const.
                            piece.chosen->TakeInInputOrder([&](const RankedLine& line) { chosen.Add(line); });
                            leftOut += piece.leftOut.nearest;
                        },
                        pieceSize);
                    run.Feed(text);
                    run.Finish();
                    OutputText output;
                    chosen.TakeInOutputOrder([&](const RankedLine& line) { output.AppendLine(line.line); });
                    EXPECT_EQ(output.Pending(), wanted)
                        << nearest << ", " << jobs << " jobs, pieces of " << pieceSize;
                    // Both rounds of choosing leave lines out. For the nearest 17 with two pieces
                    // of 100 records, each piece drops 83 and the final choice 17 of the remaining
                    // 34: 183 in all, as 200 - 17.
                    EXPECT_EQ(leftOut + chosen.LeftOut(), expected.LeftOut.nearest);
                }
            }
        }
    }
}

}  // namespace
}  // namespace velkor
